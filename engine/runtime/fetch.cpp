#include "engine/runtime/fetch.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <new>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "bll/case_hosts.h"
#include "common/clock.h"
#include "engine/controller/work_bookkeeping.h"
#include "engine/runtime/adapter_state.h"
#include "engine/runtime/file_write_failure.h"
#include "engine/runtime/filled_text.h"
#include "engine/runtime/content_coding.h"
#include "engine/runtime/login.h"
#include "engine/runtime/response_status.h"
#include "engine/runtime/runtime_log.h"
#include "engine/runtime/session.h"
#include "platform/apartment/errors.h"
#include "platform/apartment/thread_id.h"
#include "platform/com/error.h"
#include "platform/fd/file_beside.h"
#include "platform/http/errors.h"
#include "platform/http/transfer_control.h"
#include "platform/text/utf16.h"

namespace brivo::modCommon {

namespace {

constexpr uint32_t kErrorWordLimitMs = 120000;
constexpr size_t kHtmlPageTestBelow = 4096;
constexpr size_t kErrorWordTestBelow = 10240;

bool IsRetriedSendError(int32_t number) {
  switch (static_cast<uint32_t>(number)) {
    case 0x80072EFEu:  // connection error
    case 0x80072EE2u:  // time-out
    case 0x80072EF3u:  // incorrect handle state
    case 0x80072F78u:  // invalid server response
    case 0x8000000Au:  // data not yet available
      return true;
    default:
      return false;
  }
}

// The PSS cookie is a setting; its default is the value the site expects.
constexpr HostSetting kPSSCookie{"PSSCookie", "PSEJSSHP=hxkh8780"};

// The fixed cookie a site needs before it serves its pages.
std::string SiteCookie(int32_t site) {
  switch (site) {
    case 50:  // DE_DPMA
      return "lang=en";
    case 80:  // AUPO
      return "hasAccepted=true";
    case 70:  // KRPO: the display settings of the site's own pages
      return "NKP_CONFIG=G" + std::string(22, '1') + "S110001" + std::string(12, '0');
    case 2:  // PSS
      return CaseServer(kPSSCookie);
    default:
      return {};
  }
}

bool ContainsIgnoreCase(std::string_view text, std::string_view part) {
  return text::FoldCase(text).find(text::FoldCase(part)) != std::string::npos;
}

// Request bodies may carry credentials: logs name only their size.
std::string BodyNote(const std::string& body) {
  return body.empty() ? std::string() : "(" + std::to_string(body.size()) + " bytes)";
}

std::string TimeoutsText(const AdapterState& s) {
  return std::to_string(s.g_lngResolveTimeout) + "," + std::to_string(s.g_lngConnectTimeout) + "," +
         std::to_string(s.g_lngSendTimeout) + "," + std::to_string(s.g_lngReceiveTimeout);
}

std::string CaseID(const AdapterState& s) { return s.g_strQueryOrIPID; }

// The outcome of one request: the last error raised on the way, if any.
struct Attempt {
  std::optional<com::ComError> error;
  int32_t status = 0;
  std::string statusText;
  size_t bodySize = 0;
  http::BodyFault fault;  // why the reply's body was refused, if it was
};

template <class F>
void Step(Attempt& a, F&& step) {
  try {
    step();
  } catch (const com::ComError& e) {
    a.error = e;
  } catch (const std::bad_alloc&) {
    a.error = apt::ToComError(std::current_exception());
  } catch (const std::exception& e) {
    a.error = com::ComError(5, "modCommon", e.what());
  }
}

// The caller's request headers, then the request with its body (none when empty).
void SendWithHeaders(const AdapterState& s, Attempt& a, const com::Dictionary* reqDic, const std::string& body) {
  if (reqDic != nullptr) {
    for (const auto& entry : *reqDic) {
      Step(a, [&] { s.g_Http->SetRequestHeader(entry.key.ToString(), entry.item.ToString()); });
    }
  }
  Step(a, [&] {
    if (body.empty()) {
      s.g_Http->Send();
    } else {
      s.g_Http->Send(std::string_view(body));
    }
  });
}

void ReadResponse(const AdapterState& s, Attempt& a) {
  if (a.error || !s.g_Http) return;
  try {
    a.status = s.g_Http->Status();
    a.statusText = s.g_Http->StatusText();
    a.bodySize = s.g_Http->ResponseBody().size();
    a.fault = s.g_Http->ResponseBodyFault();
  } catch (const com::ComError& e) {
    a.error = e;
  }
}

void LogProxyLine(const AdapterState& s, int i) {
  if (!s.g_strCurProxyIP.empty() && s.g_strCurProxyIP != s.g_strProxyIP) {
    runtime::Log("errTime:" + std::to_string(i) + ";Proxy:" + s.g_strCurProxyIP + ":" + s.g_strCurProxyPort + "\r\n");
  }
}

void LogSendError(const Attempt& a, int i, const std::string& strUrl, const char* procedure) {
  runtime::Log("errTime:" + std::to_string(i) + ";Url:" + strUrl + "\r\n" + runtime::ErrText(*a.error, procedure));
}

void LogEmptyBody(int i, const std::string& strUrl) {
  runtime::Log("errTime:" + std::to_string(i) + ";Url:" + strUrl + "\r\n" + "responseBody's size is 0");
}

// A server that let the request time out costs the whole time-out on every
// try: the progress line says which try comes, so a long wait is not taken
// for a hang.
void ReportSilentServer(const AdapterState& s, const Attempt& a, const std::string& url, int nextTry) {
  if (!a.error || a.error->Number() != http::HResultFromWinHttp(http::kErrTimeout)) return;
  const int32_t timeoutMs = std::max(s.g_lngConnectTimeout, s.g_lngReceiveTimeout);
  std::string seconds = std::to_string(timeoutMs / 1000);
  if (timeoutMs % 1000 != 0) seconds += "." + std::to_string(timeoutMs % 1000 / 100);
  const std::string text = runtime::FilledText(s.WN_NoAnswerRetry, "no answer from %s after %s s, try %d of %d",
                                               {com::Variant(runtime::HostOfUrl(url)), com::Variant(seconds),
                                                com::Variant(nextTry), com::Variant(kMaxRetries + 1)});
  const std::string id = s.g_strQueryOrIPID;
  ReportIPStausChanged(0, id, wtReportStatus, text);
}

// The shared bookkeeping expects a current case; a fetch outside one has
// nowhere to note its failure.
void NoteFailure(const AdapterState& s, int32_t lngWork, const std::string& text) {
  if (s.g_CaseInfo) AddErrInfo(lngWork, text);
}

void ApplyTimeouts(AdapterState& s) {
  s.g_Http->SetTimeouts(s.g_lngResolveTimeout, s.g_lngConnectTimeout, s.g_lngSendTimeout, s.g_lngReceiveTimeout);
}

// A reply whose coding decodes past its bound, or in a coding we do not
// decode, is what the site answers: within one case (its ID on its case
// object) it is not asked again.
struct RefusedAnswers {
  std::weak_ptr<const CaseInfo> caseObject;
  std::string caseID;
  std::map<std::string, std::string> faults;  // request -> the fault's words
};
thread_local RefusedAnswers g_refusedAnswers;

bool SameCase(const AdapterState& s) {
  return !s.g_strQueryOrIPID.empty() && s.g_CaseInfo && g_refusedAnswers.caseID == s.g_strQueryOrIPID &&
         g_refusedAnswers.caseObject.lock() == s.g_CaseInfo;
}

std::string RequestKey(const std::string& method, const std::string& url, const std::string& body) {
  return method + " " + url + "\n" + body;
}

const std::string* RefusedAnswer(const AdapterState& s, const std::string& key) {
  if (!SameCase(s)) return nullptr;
  const auto it = g_refusedAnswers.faults.find(key);
  return it == g_refusedAnswers.faults.end() ? nullptr : &it->second;
}

void RememberRefusedAnswer(const AdapterState& s, const std::string& key, const std::string& fault) {
  if (s.g_strQueryOrIPID.empty() || !s.g_CaseInfo) return;
  if (!SameCase(s)) g_refusedAnswers = {s.g_CaseInfo, s.g_strQueryOrIPID, {}};
  g_refusedAnswers.faults[key] = fault;
}

// A refused body, judged where the reply is received: a cut or damaged
// coding is a damaged transfer, sent again as one; a body past its bound or
// in a coding we do not decode is the answer itself and is not.
void LogCodingFault(const AdapterState& s, int i, const std::string& strUrl, const std::string& fault) {
  runtime::Log("errTime:" + std::to_string(i) + ";Url:" + strUrl + "\r\n" + fault);
  LogProxyLine(s, i);
}

void ReplaceIgnoreCase(std::string& text, std::string_view from, std::string_view to) {
  // The tags are ASCII, so an ASCII fold keeps every byte offset.
  auto lower = [](std::string_view v) {
    std::string out(v);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
  };
  const std::string needle = lower(from);
  std::string folded = lower(text);
  size_t pos = 0;
  while ((pos = folded.find(needle, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    folded.replace(pos, from.size(), lower(to));
    pos += to.size();
  }
}

}  // namespace

bool GetHtmlPage(const std::string& strUrl, const std::string& strMethod, const std::string& strPostData,
                 const std::string& strCookieName, bool bLoadDoc, const com::Dictionary* reqDic, bool bHideEmbed) {
  AdapterState& s = ThreadAdapterState();
  EnsureHttpSession();
  const std::string siteCookie = SiteCookie(s.g_lngSite);
  Attempt a;
  int i = 0;
  bool bRetry = false;
  do {
    a = Attempt{};
    bRetry = false;
    Step(a, [&] { ApplyTimeouts(s); });
    if (runtime::CanLogDebug()) {
      runtime::Log(runtime::NowText() + ": GetHtmlPage: " + TimeoutsText(s));
      std::string names;
      if (reqDic != nullptr) {
        for (const auto& entry : *reqDic) names += (names.empty() ? "" : ";") + entry.key.ToString();
      }
      runtime::Log(runtime::NowText() + ": GetHtmlPage: strUrl: " + strUrl + ", strMethod: " + strMethod +
                   ", strPostData: " + BodyNote(strPostData) + ", reqDic:" + names);
    }
    Step(a, [&] { s.g_Http->Open(strMethod, strUrl, false); });
    if (strMethod == "POST" && (reqDic == nullptr || !reqDic->Exists(com::Variant("Content-Type")))) {
      Step(a, [&] { s.g_Http->SetRequestHeader("Content-Type", "application/x-www-form-urlencoded"); });
    }
    if (!strCookieName.empty()) Step(a, [&] { s.g_Http->SetRequestHeader("Set-Cookie", "string"); });
    if (!siteCookie.empty()) Step(a, [&] { s.g_Http->SetRequestHeader("Cookie", siteCookie); });
    SendWithHeaders(s, a, reqDic, strPostData);
    ReadResponse(s, a);

    if (a.error) {
      LogSendError(a, i, strUrl, "GetHtmlPage");
      bRetry = IsRetriedSendError(a.error->Number()) && i < kMaxRetries;
      LogProxyLine(s, i);
    } else if (a.status == 200 && a.fault) {
      LogCodingFault(s, i, strUrl, modGZip::FaultText(a.fault));
      bRetry = a.fault.Damaged() && i < kMaxRetries;
    } else if (a.bodySize == 0 && !a.fault) {
      LogEmptyBody(i, strUrl);
      bRetry = i < kMaxRetries;
      LogProxyLine(s, i);
    } else if (a.status != 200 && a.status != 403 && a.status != 404) {
      bRetry = i < kMaxRetries;
    }
    if (bRetry) {
      ++i;
      ReportSilentServer(s, a, strUrl, i + 1);
      korm::CurrentClock().Sleep(kRetryPause);
    }
    if (WaitThrottle() == -1) bRetry = false;
    if (runtime::CanLogDebug()) {
      runtime::Log(runtime::NowText() + ": GetHtmlPage: errTime:" + std::to_string(i) + ";Url:" + strUrl +
                   ";bRetry:" + (bRetry ? "True" : "False") + "; Status:" + std::to_string(a.status));
    }
  } while (bRetry);

  const std::string head = runtime::NowText() + " THREAD:" + std::to_string(apt::CurrentThreadId()) +
                           ";modCommon:GetHtmlPage:" + s.Err_GetHtmlPageSend + strUrl + ":" +
                           BodyNote(strPostData);
  if (a.error) {
    runtime::Log(head + ";lngErrNumber:" + std::to_string(a.error->Number()) + ";Err:" + a.error->Description() +
                 ";IPID:" + CaseID(s) + ";");
    return false;
  }
  if (a.status != 200) {
    runtime::Log(head + ";Status:" + std::to_string(a.status) + ";statusText:" + a.statusText + ";IPID:" +
                 CaseID(s) + ";");
    return false;
  }
  if (!strCookieName.empty()) s.g_strSessionID = GetCookieValue(strCookieName);
  if (a.fault) {
    runtime::Log(head + ";" + modGZip::FaultText(a.fault) + ";IPID:" + CaseID(s) + ";");
    return false;
  }
  if (a.bodySize == 0) {
    runtime::Log(head + ";" + s.Err_GetPageDataReturnZeroByte + ";IPID:" + CaseID(s) + ";");
    return false;
  }
  if (bLoadDoc) {
    try {
      std::string page = s.g_Http->ResponseText();
      if (bHideEmbed) HideEmbedTags(page);
      if (!s.g_HtmlDoc) s.g_HtmlDoc.emplace();
      s.g_HtmlDoc->Write(page);
    } catch (const com::ComError& e) {
      runtime::Log(runtime::ErrText(e, "GetHtmlPage"));
    }
  }
  return true;
}

std::string AddressShown(const std::string& url) {
  // A login in the address ("user:secret@host") is never shown.
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const std::size_t hostStart = scheme + 3;
  const std::size_t hostEnd = std::min(url.find_first_of("/?#", hostStart), url.size());
  const std::size_t at = url.rfind('@', hostEnd);
  if (at == std::string::npos || at < hostStart) return url;
  return url.substr(0, hostStart) + url.substr(at + 1);
}

std::string TransportText(int32_t code, const std::string& text) {
  const AdapterState& s = ThreadAdapterState();
  const std::string english = code == 0 ? std::string() : http::WinHttpErrorText(code);
  if (english.empty() || !text.starts_with(english) || !s.g_Common) return text;
  // The request object's own sentence in the run's language; the transport's
  // words after it (the refused address, the TLS reason) stay as they came.
  const std::string own = s.g_Common->GetString(com::Variant("Net_" + std::to_string(code)), 1, english);
  return own + text.substr(english.size());
}

std::string LastResponseStatus() {
  const AdapterState& s = ThreadAdapterState();
  const std::string why = TransportText(http::LastTransportFailureCode(), http::LastTransportFailure());
  if (!s.g_Http) return why;
  const std::string address = AddressShown(s.g_Http->Url());
  int32_t status = 0;
  try {
    status = s.g_Http->Status();
  } catch (const com::ComError&) {
    if (why.empty()) return why;  // nothing was asked
    // No answer at all: why, where, and what the user can look at.
    constexpr char kEnglish[] =
        "%s; address: %s; check the network connection, the proxy (--proxy HOST:PORT) and the site's address "
        "(brivo site show %d)";
    const std::string text =
        s.g_Common ? s.g_Common->GetString(com::Variant("Net_NoAnswerCheck"), 1, kEnglish) : std::string(kEnglish);
    return runtime::FilledText(text, kEnglish, {com::Variant(why), com::Variant(address), com::Variant(s.g_lngSite)});
  }
  std::string line = "Status:" + std::to_string(status) + ";statusText:" + s.g_Http->StatusText();
  // A page not found names the address that answered (after its redirects).
  if (status == 404 && !address.empty()) line += ";Url:" + address;
  // A body refused where it was received says why: the status alone reads as success.
  const http::BodyFault fault = modGZip::ReplyFault(*s.g_Http);
  if (fault) line += ";" + modGZip::FaultText(fault);
  return line;
}

bool GetPageData(int32_t lngWork, const std::string& strUrl, const std::string& strFile,
                 const std::string& strMethod, const std::string& strPostData, const com::Dictionary* reqDic,
                 const com::Dictionary* errWordDic) {
  AdapterState& s = ThreadAdapterState();
  EnsureHttpSession();
  korm::Clock& clock = korm::CurrentClock();
  const uint32_t start = clock.TickCount();
  const std::string requestKey = RequestKey(strMethod, strUrl, strPostData);
  if (const std::string* fault = RefusedAnswer(s, requestKey)) {
    runtime::Log(runtime::NowText() + ":Url:" + strUrl + ";" + *fault + ";not asked again;IPID:" + CaseID(s) + ";");
    NoteFailure(s, lngWork, "Url:" + strUrl + ";" + *fault);
    return false;
  }
  Attempt a;
  std::string strErrWord;
  int i = 0;
  bool bRetry = false;
  do {
    a = Attempt{};
    bRetry = false;
    strErrWord.clear();
    Step(a, [&] { ApplyTimeouts(s); });
    if (runtime::CanLogDebug()) runtime::Log(runtime::NowText() + ": GetPageData: " + TimeoutsText(s));
    Step(a, [&] { s.g_Http->Open(strMethod, strUrl, false); });
    if (strMethod == "POST") {
      Step(a, [&] { s.g_Http->SetRequestHeader("Content-Type", "application/x-www-form-urlencoded"); });
    }
    SendWithHeaders(s, a, reqDic, strPostData);
    ReadResponse(s, a);
    const size_t n = a.bodySize;

    if (a.error) {
      LogSendError(a, i, strUrl, "GetPageData");
      LogProxyLine(s, i);
      bRetry = IsRetriedSendError(a.error->Number()) && i < kMaxRetries;
    } else if (a.status == 200 && a.fault) {
      LogCodingFault(s, i, strUrl, modGZip::FaultText(a.fault));
      bRetry = a.fault.Damaged() && i < kMaxRetries;
    } else if (n == 0 && !a.fault) {
      LogEmptyBody(i, strUrl);
      LogProxyLine(s, i);
      bRetry = i < kMaxRetries;
    } else if (a.status != 200 && a.status != 403 && a.status != 404) {
      bRetry = i < kMaxRetries;
    } else if (a.status == 200 && (errWordDic != nullptr ? n < kErrorWordTestBelow : n < kHtmlPageTestBelow)) {
      // Sites answer a refused download with a small page instead of the
      // file; a file's own bytes are never read as text.
      std::string text;
      try {
        text = s.g_Http->ResponseText();
      } catch (const com::ComError&) {
      }
      if (n < kHtmlPageTestBelow && ContainsIgnoreCase(text, "<html>") && ContainsIgnoreCase(text, "</html>")) {
        strErrWord = "<html>";
      } else if (n < kErrorWordTestBelow && errWordDic != nullptr) {
        for (const auto& entry : *errWordDic) {
          const std::string word = entry.key.ToString();
          if (ContainsIgnoreCase(text, word)) {
            strErrWord = word;
            break;
          }
        }
      }
      if (!strErrWord.empty()) {
        runtime::Log("errTime:" + std::to_string(i) + ";Url:" + strUrl + "\r\n" + "strErrWord:" + strErrWord);
        LogProxyLine(s, i);
        bRetry = i <= 2 || clock.TickCount() - start < kErrorWordLimitMs;
      }
    }
    if (bRetry) {
      ++i;
      ReportSilentServer(s, a, strUrl, i + 1);
      clock.Sleep(kRetryPause);
    }
    if (WaitThrottle() == -1) bRetry = false;
  } while (bRetry);

  if (a.error) {
    NoteFailure(s, lngWork, a.error->Description());
    return false;
  }
  if (a.status != 200) {
    NoteFailure(s, lngWork, "Url:" + strUrl + s.Err_GetPageDataSend + "Status:" + std::to_string(a.status) +
                                ";statusText:" + a.statusText);
    return false;
  }
  if (a.fault) {
    const std::string fault = modGZip::FaultText(a.fault);
    if (!a.fault.Damaged()) RememberRefusedAnswer(s, requestKey, fault);
    NoteFailure(s, lngWork, "Url:" + strUrl + ";" + fault);
    return false;
  }
  if (a.bodySize == 0) {
    NoteFailure(s, lngWork, "Url:" + strUrl + s.Err_GetPageDataReturnZeroByte);
    return false;
  }
  if (!strErrWord.empty()) {
    NoteFailure(s, lngWork, "Url:" + strUrl + s.Err_GetPageDataReturn + strErrWord);
    return false;
  }
  bool written = false;
  int cause = 0;
  try {
    // The reply, decoded where it was received, is moved out, not copied,
    // and goes once written.
    std::vector<uint8_t> bytes = s.g_Http->TakeResponseBody();
    // Kept beside its name and renamed into place once whole: a disk that
    // fills up leaves no cut file that a later run could take as fetched.
    if (!bytes.empty()) cause = plat::WriteFileBeside(strFile, bytes);
    written = !bytes.empty() && cause == 0;
  } catch (const com::ComError&) {
    written = false;
  }
  if (!written) AddFileWriteFailure(lngWork, strFile, cause);
  return written;
}

void HideEmbedTags(std::string& text) {
  if (!ContainsIgnoreCase(text, "<embed ")) return;
  ReplaceIgnoreCase(text, "<embed ", "<debme ");
  ReplaceIgnoreCase(text, "/embed>", "/debme>");
}

bool ReplaceBytes(std::vector<uint8_t>* source, const std::vector<uint8_t>* pattern,
                  const std::vector<uint8_t>* replacement) {
  if (source == nullptr || pattern == nullptr || replacement == nullptr) return false;
  if (pattern->empty()) return true;
  // A replacement that holds the pattern would be found again for ever; the
  // search then goes on after it.
  const bool selfContaining =
      std::search(replacement->begin(), replacement->end(), pattern->begin(), pattern->end()) != replacement->end();
  size_t from = 0;
  for (;;) {
    const auto it = std::search(source->begin() + static_cast<std::ptrdiff_t>(from), source->end(), pattern->begin(),
                                pattern->end());
    if (it == source->end()) return true;
    const size_t at = static_cast<size_t>(it - source->begin());
    std::vector<uint8_t> result;
    result.reserve(source->size() - pattern->size() + replacement->size());
    result.insert(result.end(), source->begin(), it);
    result.insert(result.end(), replacement->begin(), replacement->end());
    result.insert(result.end(), it + static_cast<std::ptrdiff_t>(pattern->size()), source->end());
    *source = std::move(result);
    from = selfContaining ? at + replacement->size() : 0;
  }
}

std::string GetXmlParseError(const xml::ParseErrorInfo* parseError) {
  if (parseError == nullptr) return {};
  const auto& e = *parseError;
  return "Error Code:" + std::to_string(e.errorCode) + ";Line:" + std::to_string(e.line) +
         ";linepos:" + std::to_string(e.linepos) + ";reason:" + e.reason + ";srcText:" + e.srcText +
         ";url:" + e.url;
}

}  // namespace brivo::modCommon
