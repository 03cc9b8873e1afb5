#pragma once
// Decoding of JPEG, PNG, TIFF (every page kind libtiff reads, bilevel CCITT
// G3/G4 fax pages included) and GIF pictures, chosen by content.
//
// Transparent pixels are laid on white: every user of a decoded picture
// makes an opaque JPEG or PDF page of it.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/image/bitmap.h"

namespace img {

// The number of pages: TIFF directories, 1 for the other formats.
// Raises kErrImageFormat for bytes of no known format, kErrImageData for a
// corrupt file.
int CountPages(std::span<const uint8_t> bytes);

// Decodes page `page` (0-based; only TIFF has more than one). Raises
// kErrImageFormat, kErrImageData, or 9 (subscript out of range) for a page
// the file does not have.
Bitmap DecodeImage(std::span<const uint8_t> bytes, int page = 0);

// Reads the picture whole: every page of a TIFF, every frame of a GIF up to
// its trailer, the one picture of the other formats; the number of pages or
// frames. Raises as DecodeImage does, and kErrImageData for more than
// maxPages pages or frames, or for pages or frames that together decode to
// more than WholeImageBudget(maxPages). Both are seen before any page or
// frame is decoded.
int ReadWholeImage(std::span<const uint8_t> bytes, int maxPages);

// What the pages of a TIFF or the frames of a GIF may decode to together,
// counted as a PDF's streams are: a page's share of 1 MiB (a page scanned
// bilevel at 300 dpi) for each of maxPages pages, and never less than one
// picture of the pixel bound decoded by the slowest path. A bilevel page
// counts its packed rows (a bit a pixel), another TIFF page libtiff's RGBA
// raster (four bytes a pixel), a GIF frame a byte a pixel.
uint64_t WholeImageBudget(int maxPages);

// Reads a JPEG to its end as ReadWholeImage does, without keeping its
// pixels: a row at a time. Every JPEG decode, this one included, refuses a
// picture above the pixel bound from its header, keeps libjpeg's own memory
// (a progressive picture's coefficients) within what the picture needs, and
// stops past kMaxJpegScans (image_error.h) scans, each with its reason. The
// first warning about odd but readable data goes to warn, never to the
// standard streams.
void CheckWholeJpeg(std::span<const uint8_t> bytes, const std::function<void(const std::string&)>& warn = {});

// ReadFileBytes + DecodeImage.
Bitmap LoadImageFile(const std::string& path, int page = 0);

}  // namespace img
