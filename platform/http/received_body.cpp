#include "platform/http/received_body.h"

#include <algorithm>
#include <new>
#include <optional>

#include "platform/http/content_decoder.h"

namespace http {

namespace {

// A Content-Length that is one plain number, saturating past what any
// bound can be.
std::optional<std::size_t> DeclaredLength(std::string_view value) {
  if (value.empty()) return std::nullopt;
  constexpr std::size_t kSaturated = std::size_t{1} << 62;
  std::size_t length = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    length = length >= kSaturated ? kSaturated : length * 10 + static_cast<std::size_t>(c - '0');
  }
  return length;
}

}  // namespace

ReceivedBody::ReceivedBody() = default;
ReceivedBody::~ReceivedBody() = default;
ReceivedBody::ReceivedBody(ReceivedBody&&) noexcept = default;
ReceivedBody& ReceivedBody::operator=(ReceivedBody&&) noexcept = default;

void ReceivedBody::Clear() {
  const std::size_t bound = bound_;
  *this = ReceivedBody();
  bound_ = bound;
}

bool ReceivedBody::Refuse(BodyFault fault) {
  fault_ = std::move(fault);
  bytes_ = {};
  counter_.reset();
  return false;
}

bool ReceivedBody::Start(std::string_view contentEncoding, std::string_view contentLength) {
  started_ = true;
  counter_ = std::make_unique<ContentDecoder>(contentEncoding, bound_);
  if (counter_->Fault()) return Refuse(counter_->Fault());
  if (counter_->Coded()) {
    coding_ = contentEncoding;
  } else {
    counter_.reset();
  }
  const std::optional<std::size_t> declared = DeclaredLength(contentLength);
  // Refused from its length, before a byte is kept.
  if (declared && *declared > bound_) return Refuse(BodyFault{BodyFaultKind::kTooLarge, {}, bound_});
  // A reply that says its length is held once, never regrown and copied on the way.
  if (declared && *declared > 0) {
    const std::size_t room = std::min(*declared, kBodyReserveBound);
    try {
      bytes_.reserve(room);
      reservedForLength_ = room;
    } catch (const std::bad_alloc&) {
      // The room a lying length asks for is not there: the body grows as it comes.
    }
  }
  return true;
}

bool ReceivedBody::Add(const uint8_t* data, std::size_t size) {
  if (fault_) return false;
  if (size > bound_ - bytes_.size()) return Refuse(BodyFault{BodyFaultKind::kTooLarge, {}, bound_});
  if (counter_) {
    const auto count = [this](std::span<const uint8_t> piece) { counted_ += piece.size(); };
    if (!counter_->Feed(std::span<const uint8_t>(data, size), count)) return Refuse(counter_->Fault());
  }
  bytes_.insert(bytes_.end(), data, data + size);
  return true;
}

void ReceivedBody::Finish() {
  if (fault_ || !started_) return;
  if (!counter_) {
    // Only room set aside for a Content-Length the body did not fill is
    // given back; a body grown as it came is left as it is, never copied.
    if (bytes_.size() < reservedForLength_ && bytes_.capacity() - bytes_.size() > bytes_.size() / 8 + 4096) {
      try {
        bytes_.shrink_to_fit();
      } catch (const std::bad_alloc&) {
      }
    }
    return;
  }
  const auto count = [this](std::span<const uint8_t> piece) { counted_ += piece.size(); };
  if (!counter_->Finish(count)) {
    Refuse(counter_->Fault());
    return;
  }
  counter_.reset();
  std::vector<uint8_t> decoded;
  decoded.reserve(counted_);
  ContentDecoder decoder(coding_, bound_);
  const auto keep = [&](std::span<const uint8_t> piece) { decoded.insert(decoded.end(), piece.begin(), piece.end()); };
  if (!decoder.Feed(bytes_, keep) || !decoder.Finish(keep)) {
    Refuse(decoder.Fault());
    return;
  }
  bytes_ = std::move(decoded);
}

}  // namespace http
