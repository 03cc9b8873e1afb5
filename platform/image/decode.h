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
// maxPages pages or frames.
int ReadWholeImage(std::span<const uint8_t> bytes, int maxPages);

// Reads a JPEG to its end as ReadWholeImage does, without keeping its
// pixels: a row at a time, libjpeg's own memory (a progressive picture's
// coefficients) bounded by what the largest bitmap would take. Raises as
// DecodeImage does, a picture above the pixel bound as too large. The
// first warning about odd but readable data goes to warn, never to the
// standard streams.
void CheckWholeJpeg(std::span<const uint8_t> bytes, const std::function<void(const std::string&)>& warn = {});

// ReadFileBytes + DecodeImage.
Bitmap LoadImageFile(const std::string& path, int page = 0);

}  // namespace img
