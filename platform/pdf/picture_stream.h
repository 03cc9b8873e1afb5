#pragma once
// A picture stream of the whole-file check: a JPEG (DCTDecode) is checked
// by the picture layer within its bounds (its pixels from the header,
// libjpeg's memory, its scans), as a JPEG file alone is, not by qpdf's own
// decoder, which holds the whole picture in memory whatever its size and
// lets libjpeg print its warnings.

#include <qpdf/QPDFObjectHandle.hh>

#include <functional>
#include <string>

#include "platform/pdf/decode_budget.h"

namespace pdf::detail {

// For a stream whose filters hold DCTDecode: the filters before it decoded
// by qpdf within the budget, the JPEG read to its end, its pixels counted
// in the budget. The stream's filters are changed to those before the JPEG
// (the check's own copy of the file is never written). True when the stream
// holds a JPEG; raises std::exception with the reason for one that does not
// read or passes a bound. warn takes libjpeg's warnings.
bool CheckPictureStream(QPDFObjectHandle stream, DecodeBudget& budget,
                        const std::function<void(const std::string&)>& warn);

}  // namespace pdf::detail
