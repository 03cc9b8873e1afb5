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
inline constexpr int32_t kErrImageBound = com::kObjectErrorBase + 30004;   // more pages, or more to decode, than allowed

// Largest picture we decode; a corrupt header must not make us allocate
// gigabytes. 12,000 x 10,000 covers an A3 page scanned at 600 dpi.
inline constexpr int64_t kMaxPixels = 120'000'000;

// What each page of a PDF may decode to, all its streams together (the
// document as many times as it has pages): the largest page the page
// bound means to admit, A3 scanned at 600 dpi (7016 x 9922 pixels) in
// three components of 16 bits (four of 8 take less), with room for the
// rest of the page. What is decoded is streamed, never held whole, so the
// allowance costs time, not memory; the checker's time bound ends a file
// that would take longer.
inline constexpr uint64_t kPageAllowance = uint64_t{448} << 20;
static_assert(kPageAllowance > uint64_t{7016} * 9922 * 3 * 2);

// What each page of a picture file may decode to, as stored (a TIFF's
// pages, a GIF's frames; the file as many times as it has pages): the same
// A3 page at 600 dpi in four components of 16 bits, the most a scanner
// writes, which a TIFF stores uncompressed as it is decoded. Streamed too,
// a row or a tile at a time.
inline constexpr uint64_t kPictureAllowance = uint64_t{576} << 20;
static_assert(kPictureAllowance > uint64_t{7016} * 9922 * 4 * 2);

// Most scans of a JPEG. Encoders write about ten (libjpeg's own progression:
// 10 in colour, 6 in grey); each scan is a pass over every block of its
// components, so a few KB of tiny refinement scans would keep the decoder
// busy for minutes. TurboJPEG's bound when told to limit scans.
inline constexpr int kMaxJpegScans = 500;

// Raises kErrImageData: "<format> image could not be decoded: <detail>".
[[noreturn]] void RaiseBadImage(std::string_view source, std::string_view format, std::string_view detail);

// Raises kErrImageBound: "<format> image: <detail>".
[[noreturn]] void RaiseImageBound(std::string_view source, std::string_view format, std::string_view detail);

inline constexpr std::string_view kTooLargeToCheck = "too large to check: ";

// Raises kErrImageBound: "<format> image: too large to check: <detail>":
// a library refused the memory the picture needs under its own limit, a
// bound reached, which says nothing of damage.
[[noreturn]] void RaiseTooLargeToCheck(std::string_view source, std::string_view format, std::string_view detail);

// Raises kErrImageData unless 0 < width, height and width x height <= kMaxPixels.
void CheckDimensions(std::string_view source, std::string_view format, int64_t width, int64_t height);

}  // namespace img
