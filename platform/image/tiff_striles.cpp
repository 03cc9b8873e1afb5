/*
 * Locates a strip or tile's stored bytes within the TIFF source and works out how many rows a
 * strip decodes to.
 */
#include "platform/image/tiff_striles.h"

#include <algorithm>
#include <string>

#include "platform/image/image_error.h"

namespace img::detail {

std::span<const uint8_t> StrileBytes(TIFF* t, const TiffSource& src, uint32_t i) {
  const uint64_t offset = TIFFGetStrileOffset(t, i);
  const uint64_t count = TIFFGetStrileByteCount(t, i);
  const std::string what = (TIFFIsTiled(t) ? "tile " : "strip ") + std::to_string(i);
  if (count == 0) RaiseBadImage("img.DecodeImage", src.format, what + " holds no data");
  // The offset is tested first, so the subtraction cannot wrap; adding offset and count could
  // overflow and pass.
  if (offset > src.bytes.size() || count > src.bytes.size() - offset) {
    RaiseBadImage("img.DecodeImage", src.format, what + " runs past the end of the file");
  }
  return src.bytes.subspan(offset, count);
}

StripRows RowsOfStrip(TIFF* t, uint32_t i) {
  uint32_t height = 0;
  uint32_t rowsPerStrip = 0;
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  if (height == 0) return {};
  // At least 1 keeps the divisions below from dividing by zero.
  rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, height);
  const uint32_t perPlane = (height - 1) / rowsPerStrip + 1;
  // Strips count on through the planes: with height 10 and 4 rows per strip, perPlane is 3, and
  // strip 5 (5 % 3 = 2) has 10 - 8 = 2 rows.
  const uint32_t own = std::min(rowsPerStrip, height - i % perPlane * rowsPerStrip);
  return {own, rowsPerStrip};
}

}  // namespace img::detail
