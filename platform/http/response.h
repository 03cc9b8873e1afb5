#pragma once
// The last response of a request object, gathered from curl's callbacks.
// Only the final response of a redirect chain is kept.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

// The most a Content-Length makes us set aside before the bytes come: a
// length that lies cannot take more room than this, and a larger reply
// grows past it as one without a length does.
inline constexpr std::size_t kBodyReserveBound = std::size_t{64} << 20;

class Response {
 public:
  void Clear();

  // One header line as curl delivers it (with its line end). A status line
  // starts a new response and drops what came before.
  void AddHeaderLine(std::string_view line);
  // Body bytes as they arrive. The first ones size the body from the
  // response's Content-Length (up to kBodyReserveBound), so a reply that
  // says its length is held once, never regrown and copied on the way.
  void AddBody(const char* data, std::size_t size);
  // Gives back the room a Content-Length set aside that the body did not
  // fill (a length that lied).
  void FitBody();

  bool HasStatus() const { return status_ != 0; }
  int32_t Status() const { return status_; }
  const std::string& StatusText() const { return statusText_; }
  const std::vector<uint8_t>& Body() const { return body_; }
  // The body moved out; the response keeps an empty one.
  std::vector<uint8_t> TakeBody() { return std::exchange(body_, {}); }
  // A redirect reply came before the current one.
  bool SawRedirect() const { return sawRedirect_; }

  // Every header line, each followed by CRLF, then one more CRLF.
  std::string AllHeaders() const;
  // The value of the first header of that name (ignoring case); nullptr when
  // absent.
  const std::string* Header(std::string_view name) const;

 private:
  struct HeaderField {
    std::string name;
    std::string value;
  };

  int32_t status_ = 0;
  std::string statusText_;
  std::vector<std::string> lines_;
  std::vector<HeaderField> fields_;
  std::vector<uint8_t> body_;
  std::size_t reservedForLength_ = 0;  // the room a Content-Length set aside
  bool sawRedirect_ = false;
};

}  // namespace http
