#include "platform/http/request.h"

#include <cstdio>
#include <new>
#include <optional>
#include <utility>

#include "platform/com/error.h"
#include "platform/http/charset.h"
#include "platform/http/curl_handles.h"
#include "platform/http/errors.h"
#include "platform/http/proxy_bypass.h"
#include "platform/http/proxy_server.h"
#include "platform/http/request_headers.h"
#include "platform/http/request_url.h"
#include "platform/http/response.h"
#include "platform/http/transfer.h"
#include "platform/http/transfer_control.h"

namespace http {

namespace {

constexpr int32_t kAllSslIgnoreFlags = kIgnoreAllCertificateErrors;
constexpr int32_t kChainIgnoreFlags =
    kIgnoreUnknownCertificateAuthority | kIgnoreWrongCertificateUsage | kIgnoreInvalidCertificateDate;

// The runtime's "Out of memory".
constexpr int32_t kErrOutOfMemory = 7;

// Nothing may unwind through curl's own frames, which would leave the
// session's handles mid-transfer: a reply that does not fit in memory ends
// its transfer (curl's write error) and is told once curl has returned.
thread_local bool g_replyDidNotFit = false;

size_t OnHeader(char* data, size_t size, size_t count, void* userdata) {
  try {
    static_cast<Response*>(userdata)->AddHeaderLine(std::string_view(data, size * count));
  } catch (...) {
    g_replyDidNotFit = true;
    return 0;
  }
  return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* userdata) {
  try {
    // A refused body ends the transfer (curl's write error); the response
    // keeps its status, its headers and the fault.
    if (!static_cast<Response*>(userdata)->AddBody(data, size * count)) return 0;
  } catch (...) {
    g_replyDidNotFit = true;
    return 0;
  }
  return size * count;
}

bool IsFinite(int32_t ms) { return ms > 0; }

thread_local std::string g_lastFailure;
thread_local int32_t g_lastFailureCode = 0;

// Runs step; the text of a ComError it raises becomes the thread's last
// transport failure on its way out.
template <class Step>
void NotingFailure(Step&& step) {
  try {
    step();
  } catch (const com::ComError& e) {
    g_lastFailure = e.Description();
    g_lastFailureCode = WinHttpCodeOf(e.Number());
    throw;
  }
}

}  // namespace

const std::string& LastTransportFailure() { return g_lastFailure; }
int32_t LastTransportFailureCode() { return g_lastFailure.empty() ? 0 : g_lastFailureCode; }

struct Request::Impl {
  enum class State { kIdle, kOpen, kSent };

  CurlEasy easy;
  CurlMulti multi;

  State state = State::kIdle;
  std::string method;
  RequestUrl url;
  RequestHeaders headers;
  std::string body;

  Response response;
  bool haveResponse = false;
  std::string answeredUrl;  // of the response
  mutable std::optional<std::string> text;

  int32_t proxySetting = kProxyPreconfig;
  std::string proxyServer;
  ProxyBypassList bypass;

  int32_t resolveMs = 0;
  int32_t connectMs = 60000;
  int32_t sendMs = 30000;
  int32_t receiveMs = 30000;
  int32_t sslIgnoreFlags = 0;

  char curlError[CURL_ERROR_SIZE] = {};

  Impl() {
    EnsureCurlInitialised();
    easy.reset(curl_easy_init());
    multi.reset(curl_multi_init());
    if (!easy || !multi) throw std::bad_alloc();
    // What every request of the session shares. The handle is never reset:
    // it carries the session's cookies and connections.
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");  // the session's own cookie store, in memory
    curl_easy_setopt(h, CURLOPT_USERAGENT, kDefaultUserAgent);
    // No Accept-Encoding of curl's own and no decoding by curl: the caller
    // asks for the codings, and the response decodes them as they come
    // (received_body.h), within its bound.
    curl_easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &response);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &response);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, curlError);
  }

  // Raises the WinHTTP error of a failed transfer; curl's own words, when
  // it gave any, follow the original text.
  [[noreturn]] void RaiseTransferError(int32_t code) {
    std::string text = WinHttpErrorText(code);
    std::string detail(curlError);
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) detail.pop_back();
    if (!detail.empty()) text += " (" + detail + ")";
    com::Raise(HResultFromWinHttp(code), kErrorSource, text);
  }

  [[noreturn]] void RaiseDidNotFit() {
    response.Clear();
    com::Raise(kErrOutOfMemory, kErrorSource, "Out of memory: the reply did not fit in the memory this process may take");
  }

  const Response& RequireResponse() const {
    if (!haveResponse) RaiseWinHttp(kErrCannotCallBeforeSend);
    return response;
  }

  void ApplyProxy(CURL* h) const {
    curl_easy_setopt(h, CURLOPT_PROXY, nullptr);
    curl_easy_setopt(h, CURLOPT_NOPROXY, nullptr);
    switch (proxySetting) {
      case kProxyDirect:
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        break;
      case kProxyNamed:
        if (bypass.Bypasses(url.host)) {
          curl_easy_setopt(h, CURLOPT_PROXY, "");
        } else {
          const std::string proxy = "http://" + proxyServer;
          curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
          curl_easy_setopt(h, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
          curl_easy_setopt(h, CURLOPT_NOPROXY, "");  // the bypass list above decides, not the environment
        }
        break;
      default:
        break;  // curl reads the proxy environment itself
    }
  }

  void ApplyTimeouts(CURL* h) const {
    // curl has one limit for resolving and connecting; 0 leaves its default.
    long limit = 0;
    if (IsFinite(connectMs)) limit = static_cast<long>(connectMs) + (IsFinite(resolveMs) ? resolveMs : 0);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, limit);
  }

  void ApplyMethodAndBody(CURL* h) const {
    // Setting the body makes curl's method POST, so the method comes last.
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, nullptr);
    if (body.empty() && method != "POST") {
      if (method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
      } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        if (method != "GET") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
      }
      return;
    }
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    if (method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  void Perform() {
    if (state == State::kIdle) RaiseWinHttp(kErrCannotCallBeforeOpen);
    if (state == State::kSent) RaiseWinHttp(kErrCannotCallAfterSend);
    state = State::kSent;
    response.Clear();
    haveResponse = false;
    text.reset();

    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, url.url.c_str());
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, (sslIgnoreFlags & kChainIgnoreFlags) != 0 ? 0L : 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, (sslIgnoreFlags & kIgnoreInvalidCommonName) != 0 ? 0L : 2L);
    ApplyProxy(h);
    ApplyTimeouts(h);
    ApplyMethodAndBody(h);
    const CurlSlist headerList = headers.ToCurlList();
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    const std::string* cookie = headers.Find("Cookie");
    curl_easy_setopt(h, CURLOPT_COOKIE, cookie != nullptr && !cookie->empty() ? cookie->c_str() : nullptr);

    curlError[0] = '\0';
    g_replyDidNotFit = false;
    std::string boundMet;
    const CURLcode result = RunTransfer(multi.get(), h, body.size(), PhaseTimeouts{sendMs, receiveMs}, &boundMet);
    // A reply ended at its bound says so where curl's own words would stand.
    if (!boundMet.empty()) std::snprintf(curlError, sizeof curlError, "%s", boundMet.c_str());
    // The header list dies with this scope; curl must not keep a pointer to it.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    if (std::exchange(g_replyDidNotFit, false)) RaiseDidNotFit();
    // A body refused while it came is an answer: its status, its headers, no body.
    const bool refused = result == CURLE_WRITE_ERROR && response.Fault();
    if (result != CURLE_OK && !refused) {
      const bool sawRedirect = response.SawRedirect() || (response.Status() >= 300 && response.Status() < 400);
      response.Clear();
      RaiseTransferError(WinHttpErrorFromCurl(result, sawRedirect));
    }
    if (!response.HasStatus()) RaiseWinHttp(kErrInvalidServerResponse);
    try {
      response.FinishBody();
    } catch (const std::bad_alloc&) {
      RaiseDidNotFit();
    }
    const char* effective = nullptr;
    answeredUrl = curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr
                      ? std::string(effective)
                      : url.url;
    haveResponse = true;
  }
};

Request::Request() : impl_(std::make_unique<Impl>()) {}
Request::~Request() = default;
Request::Request(Request&&) noexcept = default;
Request& Request::operator=(Request&&) noexcept = default;

void Request::Open(std::string_view method, std::string_view url, bool async) {
  Impl& d = *impl_;
  g_lastFailure.clear();
  d.state = Impl::State::kIdle;
  d.headers.Clear();
  d.body.clear();
  d.response.Clear();
  d.haveResponse = false;
  d.text.reset();
  d.url = {};
  NotingFailure([&] {
    if (async) com::Raise(kErrNotImplemented, kErrorSource, "Asynchronous requests are not offered");
    if (!IsHttpToken(method)) RaiseInvalidArg("the method is not a token");
    d.url = PrepareUrl(url);
  });
  d.method = method;
  d.state = Impl::State::kOpen;
}

void Request::SetRequestHeader(std::string_view name, std::string_view value) {
  Impl& d = *impl_;
  if (d.state == Impl::State::kIdle) RaiseWinHttp(kErrCannotCallBeforeOpen);
  if (d.state == Impl::State::kSent) RaiseWinHttp(kErrCannotCallAfterSend);
  d.headers.Set(name, value);
}

void Request::Send() {
  Impl& d = *impl_;
  // A Send without an Open keeps the reason the Open failed.
  if (d.state == Impl::State::kIdle) RaiseWinHttp(kErrCannotCallBeforeOpen);
  NotingFailure([&] { d.Perform(); });
  g_lastFailure.clear();
}

void Request::Send(std::string_view body) {
  impl_->body.assign(body);
  Send();
}

void Request::Send(std::span<const uint8_t> body) {
  impl_->body.assign(reinterpret_cast<const char*>(body.data()), body.size());
  Send();
}

std::string Request::Url() const { return impl_->haveResponse ? impl_->answeredUrl : impl_->url.url; }

int32_t Request::Status() const { return impl_->RequireResponse().Status(); }

std::string Request::StatusText() const { return impl_->RequireResponse().StatusText(); }

const std::string& Request::ResponseText() const {
  const Response& r = impl_->RequireResponse();
  if (!impl_->text) {
    const std::string* contentType = r.Header("Content-Type");
    const auto& bytes = r.Body();
    impl_->text = ResponseTextOf(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                 contentType != nullptr ? std::string_view(*contentType) : std::string_view());
  }
  return *impl_->text;
}

const std::vector<uint8_t>& Request::ResponseBody() const { return impl_->RequireResponse().Body(); }

const BodyFault& Request::ResponseBodyFault() const { return impl_->RequireResponse().Fault(); }

void Request::SetBodyBound(std::size_t bytes) { impl_->response.SetBodyBound(bytes); }

std::size_t Request::BodyBound() const { return impl_->response.BodyBound(); }

std::vector<uint8_t> Request::TakeResponseBody() {
  impl_->RequireResponse();
  return impl_->response.TakeBody();
}

std::string Request::GetAllResponseHeaders() const { return impl_->RequireResponse().AllHeaders(); }

std::string Request::GetResponseHeader(std::string_view name) const {
  const std::string* value = impl_->RequireResponse().Header(name);
  if (value == nullptr) RaiseWinHttp(kErrHeaderNotFound);
  return *value;
}

void Request::SetProxy(int32_t setting, std::string_view server, std::string_view bypassList) {
  Impl& d = *impl_;
  if (setting != kProxyPreconfig && setting != kProxyDirect && setting != kProxyNamed) {
    RaiseInvalidArg("unknown proxy setting");
  }
  std::string proxyServer;
  if (setting == kProxyNamed) {
    std::optional<std::string> form = ProxyServerForm(server);
    if (!form) RaiseInvalidArg("the proxy server must be host:port");
    proxyServer = std::move(*form);
  }
  d.proxySetting = setting;
  d.proxyServer = std::move(proxyServer);
  d.bypass = setting == kProxyNamed ? ProxyBypassList(bypassList) : ProxyBypassList();
}

void Request::SetTimeouts(int32_t resolveMs, int32_t connectMs, int32_t sendMs, int32_t receiveMs) {
  if (resolveMs < -1 || connectMs < -1 || sendMs < -1 || receiveMs < -1) RaiseInvalidArg("a time-out below -1");
  Impl& d = *impl_;
  d.resolveMs = resolveMs;
  d.connectMs = connectMs;
  d.sendMs = sendMs;
  d.receiveMs = receiveMs;
}

void Request::SetOption(RequestOption option, int32_t value) {
  if (option != RequestOption::kSslErrorIgnoreFlags) RaiseInvalidArg("unknown option");
  if ((value & ~kAllSslIgnoreFlags) != 0) RaiseInvalidArg("unknown certificate error flags");
  impl_->sslIgnoreFlags = value;
}

int32_t Request::Option(RequestOption option) const {
  if (option != RequestOption::kSslErrorIgnoreFlags) RaiseInvalidArg("unknown option");
  return impl_->sslIgnoreFlags;
}

bool Request::VerifiesCertificates() const { return impl_->sslIgnoreFlags == 0; }

}  // namespace http
