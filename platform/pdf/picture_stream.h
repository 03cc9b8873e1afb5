#pragma once
// A picture stream of the whole-file check, checked by the picture layer
// within its bounds as a picture file alone is: a JPEG (DCTDecode) as a
// JPEG file (its pixels from the header, libjpeg's memory, its scans), not
// by qpdf's own decoder, which holds the whole picture in memory whatever
// its size and lets libjpeg print its warnings; CCITT fax data
// (CCITTFaxDecode), which qpdf does not decode, as a TIFF's fax page; JPEG
// 2000 (JPXDecode) and JBIG2 (JBIG2Decode, with its JBIG2Globals), which
// qpdf does not decode either, to their end by OpenJPEG and jbig2dec.

#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/image/image_error.h"
#include "platform/pdf/decode_budget.h"

namespace pdf::detail {

// A picture's data never comes near a byte a pixel of the largest picture
// the picture layer takes; kept in memory for its decoder, it may not pass
// that.
inline constexpr std::size_t kMaxPictureData = static_cast<std::size_t>(img::kMaxPixels);

// For a stream whose filters hold a picture filter: the filters
// before it decoded by qpdf within the budget, the picture read to its
// end, what it decodes to counted in the budget. The stream's filters are
// changed to those before the picture (the check's own copy of the file is
// never written). Empty when the picture was read or the stream holds
// none; else the coding left unread because no decoder of ours reads it
// (fax data no mode of libtiff's decoder reads). Raises std::exception
// with the reason for a picture that does not read or passes a bound.
// What the picture decodes to (a JPEG's frame, a JPEG 2000 header, a
// JBIG2 page) must fill pictureDict, the image dictionary that says its
// size, when there is one. warn takes libjpeg's warnings.
std::string CheckPictureStream(QPDFObjectHandle stream, const std::optional<QPDFObjectHandle>& pictureDict,
                               DecodeBudget& budget, const std::function<void(const std::string&)>& warn);

}  // namespace pdf::detail
