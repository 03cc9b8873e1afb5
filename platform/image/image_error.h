#pragma once
// Errors of the image layer. Every failure is a com::ComError; decoders
// never let a library error escape in any other form.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/error.h"

namespace img {

inline constexpr int32_t kErrImageData = com::kObjectErrorBase + 30001;    // corrupt or truncated picture
inline constexpr int32_t kErrImageFormat = com::kObjectErrorBase + 30002;  // not a format we read
inline constexpr int32_t kErrImageWrite = com::kObjectErrorBase + 30003;   // the output could not be written

// Largest picture we decode; a corrupt header must not make us allocate
// gigabytes. 12,000 x 10,000 covers an A3 page scanned at 600 dpi.
inline constexpr int64_t kMaxPixels = 120'000'000;

// A page's share of what the pages of a TIFF or the frames of a GIF may
// decode to: text pages decode to tens of KiB, a page scanned in grey at
// 200 dpi to 4 MiB, so a document of scans of every page the page bound
// admits fits (5,000 MiB at its default of 5,000 pages), while a bomb is
// stopped within seconds. (A PDF's pages have an allowance of their own.)
inline constexpr uint64_t kDecodedPerPage = uint64_t{1} << 20;

// Most scans of a JPEG. Encoders write about ten (libjpeg's own progression:
// 10 in colour, 6 in grey); each scan is a pass over every block of its
// components, so a few KB of tiny refinement scans would keep the decoder
// busy for minutes. TurboJPEG's bound when told to limit scans.
inline constexpr int kMaxJpegScans = 500;

// Raises kErrImageData: "<format> image could not be decoded: <detail>".
[[noreturn]] void RaiseBadImage(std::string_view source, std::string_view format, std::string_view detail);

// Raises kErrImageData unless 0 < width, height and width x height <= kMaxPixels.
void CheckDimensions(std::string_view source, std::string_view format, int64_t width, int64_t height);

}  // namespace img
