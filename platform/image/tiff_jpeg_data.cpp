/*
 * Passes the JPEG data of a TIFF page to CheckJpeg straight from the file's bytes, without
 * decoding it through libtiff. The two entry points serve different compression tags and return at
 * once for any other, so both may be called on any page. For a JPEG page, the tags are gathered
 * into one expected shape, and each strip or tile is checked against it together with the page's
 * shared tables. For an old-style page, the single stream named by the interchange tags is
 * checked, provided it reaches scan data.
 */
#include "platform/image/tiff_jpeg_data.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "platform/image/codecs.h"
#include "platform/image/tiff_striles.h"

namespace img::detail {

namespace {

// The bytes [offset, offset + count) of the file, cut at its end.
std::span<const uint8_t> Within(const TiffSource& src, uint64_t offset, uint64_t count) {
  // This test also keeps the subtraction below from wrapping. In a file of 100 bytes, offset 90
  // with count 50 yields the last 10, and offset 100 yields nothing.
  if (offset >= src.bytes.size()) return {};
  return src.bytes.subspan(offset, std::min<uint64_t>(count, src.bytes.size() - offset));
}

uint16_t Compression(TIFF* t) {
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
  return compression;
}

constexpr uint8_t kStartOfImage = 0xD8, kEndOfImage = 0xD9, kStartOfScan = 0xDA;

// Whether the bytes are a JPEG to its scan data: SOI, then marker segments
// up to an SOS segment with bytes after it; not a header alone.
bool HoldsScanData(std::span<const uint8_t> jpeg) {
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != kStartOfImage) return false;
  std::size_t at = 2;
  while (at + 4 <= jpeg.size()) {
    if (jpeg[at] != 0xFF) return false;
    while (at + 1 < jpeg.size() && jpeg[at + 1] == 0xFF) ++at;  // fill bytes
    // Skipping fill bytes moves the position on, so the room for a marker and its length has to be
    // tested again.
    if (at + 4 > jpeg.size()) return false;
    const uint8_t marker = jpeg[at + 1];
    // The length is big-endian and counts its own two bytes but not the marker's, hence the
    // minimum of 2. A segment at 2 with length 16 is followed by the next one at 20.
    const std::size_t length = static_cast<std::size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3];
    if (length < 2) return false;
    const std::size_t next = at + 2 + length;
    if (marker == kEndOfImage) return false;
    // An SOS segment that ends exactly at the end of the data has no scan behind it and counts as
    // a header alone.
    if (marker == kStartOfScan) return next < jpeg.size();
    at = next;
  }
  return false;
}

}  // namespace

void CheckJpegStriles(TIFF* t, const TiffSource& src) {
  if (Compression(t) != COMPRESSION_JPEG) return;
  uint32_t tablesSize = 0;
  const void* tables = nullptr;
  std::span<const uint8_t> tableBytes;
  if (TIFFGetField(t, TIFFTAG_JPEGTABLES, &tablesSize, &tables) == 1 && tables != nullptr) {
    // Only a view: libtiff owns the tables, so the page must stay the current one while they are
    // in use.
    tableBytes = {static_cast<const uint8_t*>(tables), tablesSize};
  }
  uint32_t width = 0;
  uint16_t bits = 8;
  uint16_t samples = 1;
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
  const bool contig = planar == PLANARCONFIG_CONTIG;
  // With separate planes each strip or tile carries a single component, whatever the page's sample
  // count.
  JpegStrile shape{.components = contig ? samples : 1, .bits = bits};
  // Subsampling applies only where luma and chroma share a strip or tile. When the tag is missing,
  // libtiff supplies the default of 2 by 2.
  if (contig && photometric == PHOTOMETRIC_YCBCR) {
    uint16_t lumaH = 1;
    uint16_t lumaV = 1;
    TIFFGetFieldDefaulted(t, TIFFTAG_YCBCRSUBSAMPLING, &lumaH, &lumaV);
    shape.lumaH = lumaH;
    shape.lumaV = lumaV;
  }
  const bool tiled = TIFFIsTiled(t);
  // Tiles all have the same size, so both heights are settled once. Strip heights are filled in
  // for each strip in the loop, as the last strip may have fewer rows of its own than it is
  // allowed to hold.
  if (tiled) {
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &shape.width);
    TIFFGetField(t, TIFFTAG_TILELENGTH, &shape.height);
    shape.mostHeight = shape.height;
  } else {
    shape.width = width;
  }
  const uint32_t striles = tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
  for (uint32_t i = 0; i < striles; ++i) {
    const std::span<const uint8_t> strile = StrileBytes(t, src, i);
    if (!tiled) {
      const StripRows rows = RowsOfStrip(t, i);
      shape.height = rows.own;
      shape.mostHeight = rows.most;
    }
    CheckJpeg(strile, {}, tableBytes, src.format, &shape);
  }
}

void CheckOldStyleJpegStream(TIFF* t, const TiffSource& src) {
  if (Compression(t) != COMPRESSION_OJPEG) return;
  uint64_t offset = 0;
  uint64_t length = 0;
  // Without a usable offset and length there is no single stream to check, and the page is left
  // alone.
  if (TIFFGetField(t, TIFFTAG_JPEGIFOFFSET, &offset) != 1 || offset == 0) return;
  if (TIFFGetField(t, TIFFTAG_JPEGIFBYTECOUNT, &length) != 1 || length == 0) return;
  const std::span<const uint8_t> jpeg = Within(src, offset, length);
  if (!HoldsScanData(jpeg)) return;  // tables and header only: the strips hold the data
  CheckJpeg(jpeg, {}, {}, "TIFF");
}

}  // namespace img::detail
