#pragma once
// The per-format decoders behind DecodeImage. Each raises kErrImageData on
// corrupt or truncated input.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/image/bitmap.h"

namespace img::detail {

Bitmap DecodeJpeg(std::span<const uint8_t> bytes);

// What a TIFF's JPEG strip or tile must hold, as libtiff's JPEG codec
// takes one: a picture of the strip's or tile's size (a last strip may be
// padded with rows past the page's end, up to mostHeight), of the page's
// samples (one on a page of separate planes) and bits, sequential, its
// first component sampled as the page's YCbCr subsampling says and the
// others once.
struct JpegStrile {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t mostHeight = 0;
  int components = 1;
  int bits = 8;
  int lumaH = 1;
  int lumaV = 1;
};

// How many bytes of a JPEG libjpeg is handed at a time (jpeg_support.h).
inline constexpr std::size_t kJpegPiece = 256;

// A JPEG read to its end without keeping its pixels; see CheckWholeJpeg.
// A TIFF's JPEG strip is read so too, after the page's tables, and must
// be as strile says; format names the file in the reason. piece: how many
// bytes libjpeg is handed at a time (jpeg_support.h), which the verdict
// does not depend on.
void CheckJpeg(std::span<const uint8_t> bytes, const std::function<void(const std::string&)>& warn,
               std::span<const uint8_t> tables = {}, std::string_view format = "JPEG",
               const JpegStrile* strile = nullptr, std::size_t piece = kJpegPiece);
Bitmap DecodePng(std::span<const uint8_t> bytes);
Bitmap DecodeGif(std::span<const uint8_t> bytes);
Bitmap DecodeTiff(std::span<const uint8_t> bytes, int page);
int CountTiffPages(std::span<const uint8_t> bytes);

// Every page of a TIFF, every frame of a GIF (up to its trailer) read to
// its end, streamed; the number of them. More than maxPages of them, or
// all of them decoding to more than DecodeAllowance(their number), raises
// kErrImageBound before any is decoded.
int CheckTiffPages(std::span<const uint8_t> bytes, int maxPages);
int CheckGifFrames(std::span<const uint8_t> bytes, int maxFrames);

// Each raises kErrImageBound: for count pages ("pages") or frames
// ("frames") more than the page bound, or decoding to more than their
// allowance (DecodeAllowance).
void CheckPageBound(std::string_view format, std::string_view what, int64_t count, int maxPages);
void CheckAllowance(std::string_view format, std::string_view what, int64_t count, uint64_t decoded);

}  // namespace img::detail
