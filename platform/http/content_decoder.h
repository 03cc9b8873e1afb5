#pragma once
// The content codings of a reply undone as its bytes come (RFC 9110, 8.4):
// gzip and x-gzip of one member or several (RFC 1952), deflate zlib-wrapped
// (RFC 1950) or bare as some servers send it, a list of them undone last
// first, in any letter case. No coding gives more than the bound; what comes
// out goes to a sink piece by piece, so a caller may count it without
// keeping it. Bytes after the end of a stream that begin no further gzip
// member are damage.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/http/body_fault.h"

namespace http {

class ContentDecoder {
 public:
  using Sink = std::function<void(std::span<const uint8_t>)>;

  // Reads the Content-Encoding list; a coding we do not decode is the fault
  // at once (the first of them in the order they are undone).
  ContentDecoder(std::string_view contentEncoding, std::size_t bound);
  ~ContentDecoder();
  ContentDecoder(const ContentDecoder&) = delete;
  ContentDecoder& operator=(const ContentDecoder&) = delete;

  // Whether the list names a coding to undo (identity alone names none).
  bool Coded() const { return coded_; }

  // The next coded bytes; false once a fault stands (nothing more is read).
  bool Feed(std::span<const uint8_t> in, const Sink& out);
  // The coded bytes are all there: every stream must have reached its end.
  bool Finish(const Sink& out);

  const BodyFault& Fault() const { return fault_; }

 private:
  struct Stage;

  bool FeedStage(std::size_t i, std::span<const uint8_t> in, const Sink& out);
  bool Inflate(std::size_t i, std::span<const uint8_t> in, const Sink& out);
  bool Decide(std::size_t i, const Sink& out);
  bool Emit(std::size_t i, std::span<const uint8_t> piece, const Sink& out);
  bool FinishStage(std::size_t i, const Sink& out);
  bool Fail(BodyFaultKind kind, std::string_view coding);

  std::vector<std::unique_ptr<Stage>> stages_;  // in the order they are undone
  std::size_t bound_;
  std::size_t passed_ = 0;  // bytes passed through without a coding
  bool coded_ = false;
  BodyFault fault_;
};

// Undoes the codings of contentEncoding on a whole body held in memory;
// false with the fault when it does not decode within the bound.
bool DecodeWhole(std::span<const uint8_t> body, std::string_view contentEncoding, std::size_t bound,
                 std::vector<uint8_t>& out, BodyFault& fault);

}  // namespace http
