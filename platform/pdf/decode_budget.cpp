/*
 * Meters decoded bytes against a bound per stream and one for the whole file. Each BudgetSink
 * counts its own stream and passes that count to the DecodeBudget the sinks share, which holds
 * what the file has left; a refusal becomes an exception that stops the decoding.
 */
#include "platform/pdf/decode_budget.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace pdf::detail {

namespace {

std::string Size(uint64_t n) {
  return n % (uint64_t{1} << 20) == 0 ? std::to_string(n >> 20) + " MiB" : std::to_string(n) + " bytes";
}

}  // namespace

bool DecodeBudget::Spend(uint64_t stream, uint64_t bytes) {
  // The min keeps the subtraction from wrapping when the stream is already past its bound. With a
  // bound of 100 and 90 decoded, 10 more pass and 11 do not.
  if (bytes > streamBound_ - std::min(stream, streamBound_)) {
    fault_ = streamKind_ + " decodes to more than " + Size(streamBound_);
    return false;
  }
  if (bytes > fileLeft_) {
    fault_ = !allowedFor_.empty() ? std::string(kPastAllowance) + Size(fileBound_) + " allowed for " + allowedFor_
                                  : "the streams decode to more than " + Size(fileBound_);
    return false;
  }
  fileLeft_ -= bytes;
  return true;
}

void DecodeBudget::BoundStreams(uint64_t bound, std::string kind) {
  streamBound_ = bound;
  streamKind_ = std::move(kind);
}

void DecodeBudget::Allow(uint64_t bound, std::string allowedFor) {
  const uint64_t spent = fileBound_ - fileLeft_;
  fileBound_ = bound;
  // With 30 spent, a new bound of 50 leaves 20, and one of 20 leaves 0.
  fileLeft_ = bound - std::min(spent, bound);
  allowedFor_ = std::move(allowedFor);
}

BudgetSink::BudgetSink(DecodeBudget& budget, std::size_t keep)
    : Pipeline("decode budget", nullptr), budget_(budget), keep_(keep) {}

void BudgetSink::write(unsigned char const* data, size_t len) {
  // qpdf turns the throw into a failed decode; the reason stays here.
  if (!budget_.Spend(written_, len)) fault_ = budget_.Fault();
  // kept_ never grows past keep_, so the subtraction cannot wrap.
  if (fault_.empty() && keep_ > 0 && len > keep_ - kept_.size()) fault_ = "a picture's data is larger than it may be";
  if (!fault_.empty()) throw std::length_error(fault_);
  written_ += len;
  if (keep_ > 0) kept_.append(reinterpret_cast<const char*>(data), len);
}

}  // namespace pdf::detail
