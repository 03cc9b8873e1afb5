#pragma once
// What the whole-file check lets one PDF's streams decode to: each stream
// alone and all of them together. A stream that passes either bound stops
// decoding there, so no bomb costs more than the bound in time, and nothing
// decoded is kept but a picture's data for its own check.

#include <qpdf/Pipeline.hh>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pdf::detail {

// How a fault over a document's allowance begins: "the streams decode to
// more than the N MiB allowed for P pages" (or "for the B bytes read").
inline constexpr std::string_view kPastAllowance = "the streams decode to more than the ";

class DecodeBudget {
 public:
  DecodeBudget(uint64_t fileBound, uint64_t streamBound)
      : fileBound_(fileBound), fileLeft_(fileBound), streamBound_(streamBound) {}

  // Counts `bytes` more of a stream that has decoded to `stream` bytes so
  // far; false, with Fault() saying why, past a bound.
  bool Spend(uint64_t stream, uint64_t bytes);
  const std::string& Fault() const { return fault_; }
  // The bound for the streams counted from now on, and what a fault calls
  // them ("a stream" until then).
  void BoundStreams(uint64_t bound, std::string kind);
  // From now on all streams together, those counted so far included, may
  // decode to `bound` bytes: what the document is allowed, for what
  // `allowedFor` says ("3 pages"). A fault then names the allowance
  // (kPastAllowance).
  void Allow(uint64_t bound, std::string allowedFor);
  uint64_t StreamBound() const { return streamBound_; }
  // Gives back bytes counted once already that another reader counts again.
  void Refund(uint64_t bytes) { fileLeft_ = std::min(fileBound_, fileLeft_ + std::min(bytes, fileBound_)); }

 private:
  uint64_t fileBound_;
  uint64_t fileLeft_;
  uint64_t streamBound_;
  std::string streamKind_ = "a stream";
  std::string allowedFor_;  // empty: no allowance for the document yet
  std::string fault_;
};

// The end of one stream's decoding: counts what comes against the budget
// and drops it, or keeps it up to `keep` bytes.
class BudgetSink : public Pipeline {
 public:
  explicit BudgetSink(DecodeBudget& budget, std::size_t keep = 0);
  void write(unsigned char const* data, size_t len) override;
  void finish() override {}
  const std::string& Kept() const { return kept_; }
  // Why the decoding was stopped; empty when it was not.
  const std::string& Fault() const { return fault_; }

 private:
  DecodeBudget& budget_;
  std::size_t keep_;
  uint64_t written_ = 0;
  std::string kept_;
  std::string fault_;
};

}  // namespace pdf::detail
