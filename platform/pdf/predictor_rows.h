#pragma once
// A PNG or TIFF predictor's rows under a Flate or LZW filter. qpdf makes
// two rows of /Columns x /Colors x /BitsPerComponent bits before it reads
// a byte of the data, so their length is checked first: a stream of a few
// hundred bytes may ask for rows of a gigabyte.

#include <cstdint>
#include <string>

namespace pdf::detail {

struct PredictorParms {
  int64_t predictor = 1;  // 1: none; 2: TIFF; 10 to 15: PNG
  int64_t columns = 1;
  int64_t colors = 1;
  int64_t bitsPerComponent = 8;
};

// The bytes of one row, 0 without a predictor.
uint64_t PredictorRowBytes(const PredictorParms& parms);

// Empty when the parameters make sense and both rows fit in `bound`
// bytes; else why not.
std::string PredictorFault(const PredictorParms& parms, uint64_t bound);

}  // namespace pdf::detail
