// Every page of a TIFF read to its end as it is stored, a row or a tile at
// a time, nothing of it kept: the check of a whole file costs the memory
// of a row or a tile, not of a page, whatever the page's size. An
// old-style JPEG page, which libtiff decodes in no less than a strip, costs
// a strip (within the pixel bound), as the page decoder's RGBA reader does.
// A JPEG page's strips and tiles are decoded once, by the JPEG check, a
// Deflate page's by the Deflate check, which holds a strip of up to 16 MiB
// decoded whole (a larger one a piece at a time).

#include <tiffio.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image/codecs.h"
#include "platform/image/image_error.h"
#include "platform/image/tiff_deflate_data.h"
#include "platform/image/tiff_directories.h"
#include "platform/image/tiff_jpeg_data.h"
#include "platform/image/tiff_reader.h"

namespace img::detail {

namespace {

constexpr char kSource[] = "img.DecodeImage";
constexpr uint64_t kTooMuch = ~uint64_t{0};

uint64_t Times(uint64_t a, uint64_t b) {
  uint64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? kTooMuch : product;
}

// Readies the current page to be read as stored and says what reading it
// decodes to: its rows (packed bits on a bilevel page), each plane's on a
// page of separate planes, or its tiles whole. A page the decoder of
// pages (DecodeImage) would not take is refused here too.
uint64_t ReadyPage(TIFF* t, const TiffSource& src) {
  RaiseIfDamaged(src);  // what reading its directory reported
  const PageShape shape = ReadShape(t, src);
  if (!shape.bilevel) {
    char message[1024] = "";
    if (!TIFFRGBAImageOK(t, message)) RaiseTiff(src, message);
  }
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
  // libjpeg gives a YCbCr page as RGB rows, as it does for the RGBA reader.
  if (compression == COMPRESSION_JPEG && shape.photometric == PHOTOMETRIC_YCBCR) {
    TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  }
  if (TIFFIsTiled(t)) {
    uint32_t tileWidth = 0;
    uint32_t tileLength = 0;
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(t, TIFFTAG_TILELENGTH, &tileLength);
    // A tile is decoded whole: none larger than a page may be.
    CheckDimensions(kSource, "TIFF", tileWidth, tileLength);
    return Times(TIFFTileSize64(t), TIFFNumberOfTiles(t));
  }
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint16_t samples = 1;
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
  const uint64_t row = TIFFScanlineSize64(t);
  if (row == 0) RaiseTiff(src, "bad scanline size");
  return Times(Times(row, shape.height), planar == PLANARCONFIG_SEPARATE ? samples : 1);
}

// An old-style JPEG page decodes only in whole strips (a row of its
// subsampled colour is two rows of the page), as the RGBA reader reads it.
void ReadStrips(TIFF* t, const TiffSource& src) {
  std::vector<uint8_t> strip(static_cast<std::size_t>(TIFFStripSize64(t)));
  for (tstrip_t i = 0; i < TIFFNumberOfStrips(t); ++i) {
    if (TIFFReadEncodedStrip(t, i, strip.data(), static_cast<tmsize_t>(strip.size())) < 0) {
      RaiseTiff(src, "cannot read strip " + std::to_string(i));
    }
    RaiseIfDamaged(src);
  }
}

// Decodes the current page, readied, to its end. A JPEG page's strips and
// tiles are decoded by the JPEG check alone (tiff_jpeg_data.h), a Deflate
// page's by the Deflate check alone (tiff_deflate_data.h).
void ReadPage(TIFF* t, const TiffSource& src) {
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
  if (compression == COMPRESSION_JPEG) return CheckJpegStriles(t, src);
  if (compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE) {
    return CheckDeflateStriles(t, src);
  }
  if (compression == COMPRESSION_OJPEG && !TIFFIsTiled(t)) return ReadStrips(t, src);
  if (TIFFIsTiled(t)) {
    std::vector<uint8_t> tile(static_cast<std::size_t>(TIFFTileSize64(t)));
    for (ttile_t i = 0; i < TIFFNumberOfTiles(t); ++i) {
      if (TIFFReadEncodedTile(t, i, tile.data(), static_cast<tmsize_t>(tile.size())) < 0) {
        RaiseTiff(src, "cannot read tile " + std::to_string(i));
      }
      RaiseIfDamaged(src);
    }
    return;
  }
  uint32_t height = 0;
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint16_t samples = 1;
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
  const uint16_t planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
  std::vector<uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize64(t)));
  for (uint16_t plane = 0; plane < planes; ++plane) {
    for (uint32_t y = 0; y < height; ++y) {
      if (TIFFReadScanline(t, row.data(), y, plane) < 0) RaiseTiff(src, "cannot read row " + std::to_string(y));
      RaiseIfDamaged(src);
    }
  }
}

}  // namespace

int CheckTiffPages(std::span<const uint8_t> bytes, int maxPages) {
  if (const std::string fault = TiffDirectoryFault(bytes, maxPages); !fault.empty()) {
    // Past the page bound, said as it is said below.
    if (fault == "more than " + std::to_string(maxPages) + " pages") RaiseImageBound(kSource, "TIFF", fault);
    RaiseBadImage(kSource, "TIFF", fault);
  }
  TiffSource src{bytes};
  TiffPtr tif = OpenTiff(&src);
  TIFF* t = tif.get();
  // Every page measured before any is decoded: pages sharing one strip cost
  // a few bytes of the file each.
  int pages = 1;
  uint64_t decoded = 0;
  for (;; ++pages) {
    CheckPageBound("TIFF", "pages", pages, maxPages);
    const uint64_t page = ReadyPage(t, src);
    decoded = page > kTooMuch - decoded ? kTooMuch : decoded + page;
    if (TIFFLastDirectory(t)) break;
    NextPage(t, src, pages + 1);
  }
  CheckAllowance("TIFF", "pages", pages, decoded);
  if (!TIFFSetDirectory(t, 0)) RaiseTiff(src, "cannot read page 1");
  for (int page = 1;; ++page) {
    ReadyPage(t, src);
    ReadPage(t, src);
    CheckOldStyleJpegStream(t, src);
    if (page == pages) return pages;
    NextPage(t, src, page + 1);
  }
}

void CheckOnePage(std::span<const uint8_t> bytes, std::string_view format,
                  const std::function<void(TIFF*, TiffSource&)>& ready) {
  TiffSource src{bytes};
  src.format = format;
  TiffPtr tif = OpenTiff(&src);
  TIFF* t = tif.get();
  ReadyPage(t, src);
  ready(t, src);
  ReadPage(t, src);
}

}  // namespace img::detail
