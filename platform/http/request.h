#pragma once
// The HTTP request object of an adapter thread, with the members and errors
// of the original request object: Open, SetRequestHeader, Send, then Status,
// StatusText, ResponseText, ResponseBody and the response headers. Every
// request is synchronous.
//
// One object is one session: it keeps its own cookies (set by responses,
// sent with later requests) and its own connections; dropping it ends the
// session. Certificates are checked unless the caller turns that off through
// RequestOption::kSslErrorIgnoreFlags. Only http and https URLs are accepted,
// also as redirect targets. A body is taken once, where it is received: its
// content codings undone (gzip, x-gzip, deflate zlib-wrapped or bare, lists
// of them) and bounded in size whatever its coding, so every reader sees
// only the decoded bytes; a body that does not decode or is past the bound
// is not kept, and the response says why (ResponseBodyFault). Nothing here
// writes to a log.
//
// Errors are com::ComError with the numbers of the original (errors.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/body_fault.h"
#include "platform/http/received_body.h"

namespace http {

// First argument of SetProxy.
enum ProxySetting : int32_t {
  kProxyPreconfig = 0,  // the system's settings: the http_proxy, https_proxy and no_proxy environment
  kProxyDirect = 1,     // no proxy
  kProxyNamed = 2,      // the server given, except for the hosts of the bypass list
};

// Options of SetOption, numbered as the original numbered them.
enum class RequestOption : int32_t {
  kSslErrorIgnoreFlags = 4,  // certificate errors to ignore (SslErrorIgnoreFlag bits)
};

// Bits of RequestOption::kSslErrorIgnoreFlags. Any of the authority, usage
// or date bits stops the check of the certificate chain; the common-name bit
// stops the check of the host name.
enum SslErrorIgnoreFlag : int32_t {
  kIgnoreUnknownCertificateAuthority = 0x0100,
  kIgnoreWrongCertificateUsage = 0x0200,
  kIgnoreInvalidCommonName = 0x1000,
  kIgnoreInvalidCertificateDate = 0x2000,
  kIgnoreAllCertificateErrors = 0x3300,
};

// The User-Agent sent unless the caller sets one.
inline constexpr const char* kDefaultUserAgent = "Mozilla/4.0 (compatible; Win32; WinHttp.WinHttpRequest.5)";

// Redirects followed automatically before giving up (12156).
inline constexpr int kMaxRedirects = 10;

class Request {
 public:
  Request();
  ~Request();
  Request(Request&&) noexcept;
  Request& operator=(Request&&) noexcept;
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  // Starts a new request: drops the request headers and the last response.
  // Raises 12006 for a scheme other than http and https, 12005 for a URL
  // that cannot be read, E_INVALIDARG for a method that is not a token and
  // E_NOTIMPL for an asynchronous request.
  void Open(std::string_view method, std::string_view url, bool async = false);

  // Adds a header, or replaces the value of one of the same name (ignoring
  // case). A value holding CR, LF or NUL raises E_INVALIDARG.
  void SetRequestHeader(std::string_view name, std::string_view value);

  // Sends the request and waits for the whole response; redirects are
  // followed (a POST answered by 301, 302 or 303 goes on as a GET). A failed
  // transfer raises the WinHTTP error that stands for it and leaves no
  // response. An empty body sends none.
  void Send();
  void Send(std::string_view body);
  void Send(std::span<const uint8_t> body);

  // The address of the last request: after a response, the one that gave
  // it (the last of its redirects); else the one opened. Empty before any.
  std::string Url() const;

  // The last response; each raises 12101 when there is none.
  int32_t Status() const;
  std::string StatusText() const;
  // The body as UTF-8 text, decoded by the charset of the Content-Type
  // header, else of the page's meta tag, else as UTF-8 (charset.h).
  const std::string& ResponseText() const;
  // The body with its content codings undone; empty when it was refused.
  const std::vector<uint8_t>& ResponseBody() const;
  // Why the body was refused (a coding we do not decode, one cut short or
  // damaged, past the bound); none when it was taken.
  const BodyFault& ResponseBodyFault() const;
  // The body moved out, for a caller that keeps it (a file written from
  // it): the response holds an empty body from then on (a ResponseText not
  // read before is then empty too).
  std::vector<uint8_t> TakeResponseBody();
  // Every header line of the response, each ended by CRLF, then CRLF.
  std::string GetAllResponseHeaders() const;
  // The first header of that name (ignoring case); 12150 when absent.
  std::string GetResponseHeader(std::string_view name) const;

  // The most a body may hold, as it comes and decoded (kDefaultBodyBound
  // unless set): a Content-Length past it refuses the body before it is
  // read, and a body is refused at the bound while it is read. Kept until
  // set again.
  void SetBodyBound(std::size_t bytes);
  std::size_t BodyBound() const;

  // Proxy for the next requests (ProxySetting). With kProxyNamed, `server`
  // is "host:port" and `bypassList` names the hosts reached directly
  // ("<local>": every host name without a dot). Kept until set again.
  void SetProxy(int32_t setting, std::string_view server = {}, std::string_view bypassList = {});

  // Time-outs in milliseconds for resolving the name, connecting, sending
  // the request and receiving the response; 0 or -1 means none. Resolve and
  // connect share one limit (their sum). Kept until set again; the defaults
  // are 0, 60000, 30000 and 30000.
  void SetTimeouts(int32_t resolveMs, int32_t connectMs, int32_t sendMs, int32_t receiveMs);

  // Sets or reads an option (RequestOption); an unknown option or value
  // raises E_INVALIDARG.
  void SetOption(RequestOption option, int32_t value);
  int32_t Option(RequestOption option) const;
  // False once any certificate error is ignored.
  bool VerifiesCertificates() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace http
