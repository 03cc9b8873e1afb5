#pragma once
// Cross-reference and object streams read from the file's own bytes before
// qpdf reads the file. qpdf decodes a cross-reference stream whole into
// memory while it opens a file, and an object stream whole as soon as one
// object in it is read (the /Length of another stream too), before any
// other bound of the check is seen. Each such stream is found by its
// dictionary (/Type /XRef or /ObjStm), its data taken up to the next
// "endstream" whatever its /Length says, and inflated by zlib into a count.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pdf/decode_budget.h"

namespace pdf::detail {

// Empty when every such stream under Flate inflates to at most
// `streamBound` bytes, all of them within the budget, and its predictor
// rows make sense; else why not. Data that does not inflate is left to qpdf.
std::string PackedStreamsFault(std::string_view bytes, uint64_t streamBound, DecodeBudget& budget);

}  // namespace pdf::detail
