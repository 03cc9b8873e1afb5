#pragma once
// The last response of a request object, gathered from curl's callbacks.
// Only the final response of a redirect chain is kept.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/received_body.h"

namespace http {

class Response {
 public:
  // Drops the response; the body's bound stays.
  void Clear();
  void SetBodyBound(std::size_t bound) { body_.SetBound(bound); }
  std::size_t BodyBound() const { return body_.Bound(); }

  // One header line as curl delivers it (with its line end). A status line
  // starts a new response and drops what came before.
  void AddHeaderLine(std::string_view line);
  // Body bytes as they arrive, bounded and decoded by the response's own
  // Content-Length and Content-Encoding (received_body.h). False once the
  // body is refused: the transfer reads no more.
  bool AddBody(const char* data, std::size_t size);
  // The transfer ended whole: a coded body is decoded, room a lying
  // Content-Length set aside is given back.
  void FinishBody() { body_.Finish(); }

  bool HasStatus() const { return status_ != 0; }
  int32_t Status() const { return status_; }
  const std::string& StatusText() const { return statusText_; }
  // The decoded body; empty when a fault kept it out.
  const std::vector<uint8_t>& Body() const { return body_.Bytes(); }
  // The body moved out; the response keeps an empty one.
  std::vector<uint8_t> TakeBody() { return body_.TakeBytes(); }
  std::size_t HeldBytes() const { return body_.HeldBytes(); }
  // Why the body was not taken; none when it was.
  const BodyFault& Fault() const { return body_.Fault(); }
  // A redirect reply came before the current one.
  bool SawRedirect() const { return sawRedirect_; }

  // Every header line, each followed by CRLF, then one more CRLF.
  std::string AllHeaders() const;
  // The value of the first header of that name (ignoring case); nullptr when
  // absent.
  const std::string* Header(std::string_view name) const;
  // Every header of that name as one list (RFC 9110, 5.3: "gzip" on two
  // lines is "gzip, gzip"); empty when absent.
  std::string HeaderList(std::string_view name) const;

 private:
  struct HeaderField {
    std::string name;
    std::string value;
  };

  int32_t status_ = 0;
  std::string statusText_;
  std::vector<std::string> lines_;
  std::vector<HeaderField> fields_;
  ReceivedBody body_;
  bool sawRedirect_ = false;
};

}  // namespace http
