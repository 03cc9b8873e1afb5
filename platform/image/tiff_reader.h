#pragma once
// A TIFF read from memory through libtiff: its errors kept for the reason
// a page is refused, nothing printed, and a page whose reading reported
// damage seen as damaged. libtiff and the codecs under it go on past much
// they report (the fax decoder past a bad code, libjpeg under the JPEG
// codec past a bad Huffman code, PackBits past bytes it discards) and give
// the rest of the page as white or grey, as they do for a strip whose
// size they guessed from the file's; see codec_reports.h.

#include <tiffio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace img::detail {

struct TiffSource {
  std::span<const uint8_t> bytes;
  toff_t pos = 0;
  std::string error{};   // the first error libtiff reported
  std::string damage{};  // the first error or warning that tells of damage
  bool tooLarge = false;  // the first error is libtiff's allocation limit: a bound, not damage
  std::string_view format = "TIFF";  // what a refusal calls the picture
};

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// Opens the bytes of src; raises kErrImageData when libtiff cannot.
TiffPtr OpenTiff(TiffSource* src);

// Raises kErrImageData with libtiff's first error, or fallback; when that
// error is libtiff's allocation limit, kErrImageBound (too large to check).
[[noreturn]] void RaiseTiff(const TiffSource& src, std::string_view fallback);
// Raises kErrImageData with the first report of damage since the file was
// opened: any error, or a warning that tells of data lost; libtiff's
// allocation limit as RaiseTiff does.
void RaiseIfDamaged(const TiffSource& src);

// The size of the current page of an open file and how it is decoded.
struct PageShape {
  uint32_t width = 0;
  uint32_t height = 0;
  bool bilevel = false;  // 1-bit grey strips, read directly; else the RGBA reader
  bool grey = false;
  uint16_t photometric = PHOTOMETRIC_MINISWHITE;
};

// Raises for a page without a size or above the pixel bound.
PageShape ReadShape(TIFF* t, const TiffSource& src);

// A one-page TIFF read to its end as a page of CheckTiffPages (codecs.h)
// is, `ready` given the page once libtiff has read its directory (to set a
// codec's own settings); a refusal names the picture `format`.
void CheckOnePage(std::span<const uint8_t> bytes, std::string_view format,
                  const std::function<void(TIFF*, TiffSource&)>& ready);

// Moves to the page after the current one; a link to a page that is not
// there (a file cut short) is an error, not the end of the file.
void NextPage(TIFF* t, const TiffSource& src, int next);

}  // namespace img::detail
