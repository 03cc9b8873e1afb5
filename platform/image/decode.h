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
// frames. Raises as DecodeImage does, and kErrImageBound for more than
// maxPages pages or frames (the page bound), or for pages or frames that
// together decode to more than DecodeAllowance(their number). Both are
// seen before any page or frame is decoded, as is a TIFF whose strips or
// tiles read the same data (kErrImageData). A page whose decoder reports
// damage, in whatever words, is refused (codec_reports.h). What a page
// decodes to is streamed, never held whole.
int ReadWholeImage(std::span<const uint8_t> bytes, int maxPages);

// What the pages of a TIFF or the frames of a GIF may decode to together,
// counted as a PDF's streams are: kPictureAllowance for each page of the file
// itself, never less than one picture of the pixel bound decoded by the
// slowest path (four bytes a pixel). A TIFF page counts what libtiff
// decodes as the page is stored (its rows, a bit a pixel on a bilevel
// page, or its tiles whole), a GIF frame a byte a pixel.
uint64_t DecodeAllowance(int64_t pages);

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
