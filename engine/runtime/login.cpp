#include "engine/runtime/login.h"

#include "bll/enums.h"
#include "bll/site_proxy.h"
#include "engine/controller/site_server.h"
#include "engine/controller/work_bookkeeping.h"
#include "engine/json/json_reader.h"
#include "engine/runtime/adapter_state.h"
#include "engine/runtime/filled_text.h"
#include "engine/runtime/response_status.h"
#include "engine/runtime/runtime_log.h"
#include "engine/runtime/session.h"
#include "platform/com/error.h"
#include "platform/http/errors.h"
#include "platform/text/utf16.h"

namespace brivo::modCommon {

namespace {

constexpr int32_t kSiteCnipr = 5;
constexpr int32_t kSiteEpoOps = 11;

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

void PrepareDocuments(AdapterState& s) {
  if (!s.g_HtmlDoc) s.g_HtmlDoc.emplace();
  if (s.g_lngSite == kSiteEpoOps) {
    if (!std::holds_alternative<xml::Document>(s.g_Doc)) s.g_Doc = xml::Document();
  } else if (!std::holds_alternative<html::Document>(s.g_Doc)) {
    s.g_Doc = html::Document();
  }
}

void CreateRequest(AdapterState& s) {
  s.g_Http = std::make_unique<http::Request>();
  if (s.g_Site && !s.g_Site->TimeoutSetting().empty()) {
    s.g_Http->SetTimeouts(s.g_lngResolveTimeout, s.g_lngConnectTimeout, s.g_lngSendTimeout, s.g_lngReceiveTimeout);
    if (runtime::CanLogDebug()) {
      runtime::Log(runtime::NowText() + ": LoginServer: " + std::to_string(s.g_lngResolveTimeout) + "," +
                   std::to_string(s.g_lngConnectTimeout) + "," + std::to_string(s.g_lngSendTimeout) + "," +
                   std::to_string(s.g_lngReceiveTimeout));
    }
  }
  // Certificates are checked unless the site's settings or the global
  // setting turn that off for the site.
  if (IgnoresCertificateErrors(s.g_lngSite, s.g_Site ? s.g_Site->Config() : std::string())) {
    s.g_Http->SetOption(http::RequestOption::kSslErrorIgnoreFlags, http::kIgnoreAllCertificateErrors);
    runtime::Log("LoginServer: certificate errors are ignored for site " + std::to_string(s.g_lngSite));
  }
}

void ApplyProxy(AdapterState& s) {
  const com::Variant site(s.g_lngSite);
  com::Variant* entry = s.g_SiteProxyDic ? s.g_SiteProxyDic->Find(site) : nullptr;
  auto siteProxy = entry != nullptr ? std::dynamic_pointer_cast<clsSiteProxy>(entry->ToObject()) : nullptr;
  if (siteProxy) {
    s.g_strCurProxyIP.clear();
    s.g_strCurProxyPort.clear();
    siteProxy->NextProxy(s.g_strCurProxyIP, s.g_strCurProxyPort);
  } else {
    s.g_strCurProxyIP = s.g_strProxyIP;
    s.g_strCurProxyPort = s.g_strProxyPort;
  }
  if (s.g_strCurProxyIP.empty()) {
    s.g_Http->SetProxy(http::kProxyPreconfig);
  } else {
    s.g_Http->SetProxy(http::kProxyNamed, Trim(s.g_strCurProxyIP) + ":" + Trim(s.g_strCurProxyPort), "<local>");
  }
}

void NewRequest(AdapterState& s) {
  CreateRequest(s);
  ApplyProxy(s);
}

void AppendErrInfo(AdapterState& s, const std::string& text) {
  if (s.g_CaseInfo) s.g_CaseInfo->SetErrInfo(s.g_CaseInfo->ErrInfo() + text);
}

// A short text of the answer's own, one line, bounded: it ends in the summary.
std::string Bounded(std::string_view text) {
  constexpr std::size_t kReasonLimit = 200;
  text = text.substr(0, text.find_first_of("\r\n"));
  if (text::Utf16Length(text) <= kReasonLimit) return std::string(text);
  return text::Left(text, kReasonLimit) + "...";
}

// The reason a refusal answer gives in its body: a JSON "error" (OAuth) or
// "ErrorCode", or the code of an XML fault; empty when it gives none.
std::string ReasonInBody(const std::string& body) {
  const std::size_t first = body.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  if (body[first] == '{') {
    const auto answer = std::dynamic_pointer_cast<com::Dictionary>(modJSON::ParseJSON(body));
    if (!answer) return {};
    for (const char* key : {"error", "ErrorCode", "error_description", "message"}) {
      const com::Variant* value = answer->Find(com::Variant(key));
      if (value && value->IsString() && !value->ToString().empty()) return value->ToString();
    }
    return {};
  }
  const std::size_t open = body.find("<code>");
  const std::size_t close = open == std::string::npos ? open : body.find("</code>", open);
  if (close == std::string::npos) return {};
  return body.substr(open + 6, close - open - 6);
}

}  // namespace

void NoteLoginRefused(const std::string& reason) {
  const std::string bounded = Bounded(reason);
  ThreadAdapterState().g_strLoginRefused = bounded.empty() ? std::string("no reason given") : bounded;
}

bool NoteLoginRefusal() {
  AdapterState& s = ThreadAdapterState();
  if (!s.g_Http) return false;
  try {
    const int32_t status = s.g_Http->Status();
    if (status != 400 && status != 401 && status != 403) return false;
    std::string reason = ReasonInBody(s.g_Http->ResponseText());
    if (reason.empty()) reason = "Status:" + std::to_string(status) + " " + s.g_Http->StatusText();
    NoteLoginRefused(reason);
    return true;
  } catch (const com::ComError&) {  // no answer at all: no refusal
    return false;
  }
}

void EnsureHttpSession() {
  AdapterState& s = ThreadAdapterState();
  if (!s.g_Http) NewRequest(s);
}

bool LoginServer(clsSiteServer& adapter) {
  AdapterState& s = ThreadAdapterState();
  // A report that cannot be delivered is logged and lets the login go on;
  // only a pause or stop answer ends it here.
  const std::string id = s.g_strQueryOrIPID;  // the call may pump messages that change the state
  ReportIPStausChanged(0, id, wtReportStatus, s.WN_ConnectToServer);
  if (IsWorkStopped()) return false;
  try {
    PrepareDocuments(s);
    // The proxy is chosen again for every case.
    if (s.g_Http) {
      ApplyProxy(s);
    } else {
      NewRequest(s);
    }

    if (s.g_lngSite == kSiteCnipr || s.g_lngSite == kSiteEpoOps) {
      // These adapters keep their own login state; a login the site refused
      // ends the case with the site's reason, not with the pages it then refuses.
      s.g_strLoginRefused.clear();
      adapter.LoginServer();
      if (!s.g_strLoginRefused.empty()) {
        AppendErrInfo(s, runtime::FilledText(s.Err_LoginRefused, "site %d refused the login: %s",
                                             {com::Variant(s.g_lngSite), com::Variant(s.g_strLoginRefused)}) +
                             "\r\n");
        return false;
      }
      s.g_bLogin = true;
      return true;
    }
    if (s.g_bLogin) return true;
    const std::string loginUrl = s.g_Site ? s.g_Site->LoginURL() : std::string();
    if (loginUrl.empty()) {
      s.g_bLogin = true;
      return true;
    }
    const std::string postData = s.g_Site->LoginPostData();
    s.g_Http->Open(postData.empty() ? "GET" : "POST", loginUrl, false);
    s.g_Http->SetRequestHeader("Set-Cookie", "string");
    if (postData.empty()) {
      s.g_Http->Send();
    } else {
      s.g_Http->SetRequestHeader("Content-Type", "application/x-www-form-urlencoded");
      s.g_Http->Send(std::string_view(postData));
    }
    const int32_t status = s.g_Http->Status();
    if (status == 200) {
      s.g_bLogin = true;
      s.g_strSessionID = GetCookieValue("JSESSIONID");
      return true;
    }
    AppendErrInfo(s, s.Err_LoginServer + "Status:" + std::to_string(status) + ";statusText:" + s.g_Http->StatusText());
    return false;
  } catch (const com::ComError& e) {
    AppendErrInfo(s, s.WN_ConnectToServer + ":" + TransportText(http::WinHttpCodeOf(e.Number()), e.Description()) +
                         "\r\n");
    runtime::Log(runtime::ErrText(e, "LoginServer"));
    return s.g_bLogin;
  }
}

}  // namespace brivo::modCommon
