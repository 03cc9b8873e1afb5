#include "platform/pdf/predictor_rows.h"

namespace pdf::detail {

namespace {

// Colour components a PDF colour space may have (DeviceN's limit).
constexpr int64_t kMostColors = 32;
// Columns of the widest row any bound here admits; past it the product
// below could overflow.
constexpr int64_t kMostColumns = int64_t{1} << 40;

bool Predicts(const PredictorParms& parms) { return parms.predictor >= 2; }

bool Holds(const PredictorParms& parms) {
  const int64_t bits = parms.bitsPerComponent;
  return parms.columns >= 1 && parms.columns <= kMostColumns && parms.colors >= 1 && parms.colors <= kMostColors &&
         (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16);
}

}  // namespace

uint64_t PredictorRowBytes(const PredictorParms& parms) {
  if (!Predicts(parms) || !Holds(parms)) return 0;
  const uint64_t bits = static_cast<uint64_t>(parms.columns) * static_cast<uint64_t>(parms.colors) *
                        static_cast<uint64_t>(parms.bitsPerComponent);
  return (bits + 7) / 8;
}

std::string PredictorFault(const PredictorParms& parms, uint64_t bound) {
  if (!Predicts(parms)) return {};
  if (!Holds(parms)) {
    return "a predictor of " + std::to_string(parms.columns) + " columns of " + std::to_string(parms.colors) +
           " colours at " + std::to_string(parms.bitsPerComponent) + " bits makes no sense";
  }
  const uint64_t row = PredictorRowBytes(parms);
  if (row > bound / 2) {
    return "a predictor's rows of " + std::to_string(row) + " bytes pass the bound of a stream";
  }
  return {};
}

}  // namespace pdf::detail
