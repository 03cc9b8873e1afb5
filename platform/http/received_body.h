#pragma once
// The body of a reply as its bytes arrive: bounded in size and with its
// content codings undone (content_decoder.h), so that a response only ever
// holds the decoded body, or none and the fault that kept it out.
//
// One bound holds for every body whatever its coding: a Content-Length past
// it refuses the body before a byte is kept; the bytes as they come and the
// bytes each coding gives are stopped at it. A coded body is kept as it came
// while a decoder counts what it gives (a bomb stops at the bound having
// taken only its own coded bytes); once whole it is decoded into room of
// its exact size and the coded bytes go.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/body_fault.h"

namespace http {

class ContentDecoder;

// The bound of a body unless the request object is given another.
inline constexpr std::size_t kDefaultBodyBound = std::size_t{256} << 20;

// The most a Content-Length makes us set aside before the bytes come: a
// length that lies cannot take more room than this, and a larger reply
// grows past it as one without a length does.
inline constexpr std::size_t kBodyReserveBound = std::size_t{64} << 20;

class ReceivedBody {
 public:
  ReceivedBody();
  ~ReceivedBody();
  ReceivedBody(ReceivedBody&&) noexcept;
  ReceivedBody& operator=(ReceivedBody&&) noexcept;

  // Drops everything; the bound stays.
  void Clear();
  void SetBound(std::size_t bound) { bound_ = bound; }
  std::size_t Bound() const { return bound_; }

  // The first bytes of a body, with the reply's Content-Encoding list and
  // Content-Length (empty when absent). False when the body is refused.
  bool Start(std::string_view contentEncoding, std::string_view contentLength);
  bool Started() const { return started_; }
  // Body bytes as they arrive; false once a fault stands (read no more).
  bool Add(const uint8_t* data, std::size_t size);
  // The transfer ended whole: a coded body is decoded now.
  void Finish();

  // The body; empty while a coded one is still coming, and once refused.
  const std::vector<uint8_t>& Bytes() const { return counter_ ? kNone : bytes_; }
  std::vector<uint8_t> TakeBytes() { return counter_ ? std::vector<uint8_t>() : std::exchange(bytes_, {}); }
  // The room held for the body so far (a coded body's coded bytes while it comes).
  std::size_t HeldBytes() const { return bytes_.capacity(); }
  const BodyFault& Fault() const { return fault_; }

 private:
  bool Refuse(BodyFault fault);

  static inline const std::vector<uint8_t> kNone{};

  std::size_t bound_ = kDefaultBodyBound;
  bool started_ = false;
  std::vector<uint8_t> bytes_;   // the body; a coded one's coded bytes until Finish
  std::unique_ptr<ContentDecoder> counter_;  // counts what a coded body gives
  std::string coding_;            // the Content-Encoding list of a coded body
  std::size_t counted_ = 0;            // what the counter saw the codings give
  std::size_t reservedForLength_ = 0;  // the room a Content-Length set aside
  BodyFault fault_;
};

}  // namespace http
