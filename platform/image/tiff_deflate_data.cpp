#include "platform/image/tiff_deflate_data.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "platform/image/image_error.h"

namespace img::detail {

namespace {

// zlib's state, freed however inflating ends.
class Inflater {
 public:
  Inflater() {
    if (inflateInit(&zs_) != Z_OK) throw std::bad_alloc();
  }
  ~Inflater() { inflateEnd(&zs_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Empty when the data is one zlib stream, whole, of at most `most`
  // bytes; else what is wrong. Bytes after the stream's end are not read,
  // as no reader reads them.
  std::string Fault(std::span<const uint8_t> data, uint64_t most) {
    if (inflateReset(&zs_) != Z_OK) return "zlib cannot start";
    std::array<Bytef, 65536> scratch;
    uint64_t made = 0;
    zs_.next_in = const_cast<Bytef*>(data.data());
    zs_.avail_in = static_cast<uInt>(std::min<std::size_t>(data.size(), UINT32_MAX));
    for (;;) {
      zs_.next_out = scratch.data();
      zs_.avail_out = static_cast<uInt>(scratch.size());
      const int status = inflate(&zs_, Z_NO_FLUSH);
      made += scratch.size() - zs_.avail_out;
      if (made > most) return "holds more than its rows";
      if (status == Z_STREAM_END) return {};
      if (status == Z_MEM_ERROR) throw std::bad_alloc();
      if (status == Z_BUF_ERROR || (status == Z_OK && zs_.avail_in == 0 && zs_.avail_out > 0)) {
        return "ends before its Deflate stream does";
      }
      if (status != Z_OK) {
        return std::string("Deflate data that does not hold (") + (zs_.msg ? zs_.msg : "no zlib data") + ")";
      }
    }
  }

 private:
  z_stream zs_{};
};

// What strip i decodes to: the last one of a plane may hold fewer rows.
uint64_t StripBytes(TIFF* t, uint32_t i) {
  uint32_t height = 0;
  uint32_t rowsPerStrip = 0;
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  rowsPerStrip = std::min(rowsPerStrip, height);
  if (rowsPerStrip == 0) return 0;
  const uint32_t perPlane = (height + rowsPerStrip - 1) / rowsPerStrip;
  const uint32_t first = (i % perPlane) * rowsPerStrip;
  return TIFFVStripSize64(t, std::min(rowsPerStrip, height - first));
}

}  // namespace

void CheckDeflateStriles(TIFF* t, const TiffSource& src) {
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
  if (compression != COMPRESSION_ADOBE_DEFLATE && compression != COMPRESSION_DEFLATE) return;
  const bool tiled = TIFFIsTiled(t);
  const uint32_t striles = tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
  const char* const what = tiled ? "tile " : "strip ";
  Inflater inflater;
  std::vector<uint8_t> raw;
  for (uint32_t i = 0; i < striles; ++i) {
    const uint64_t size = TIFFGetStrileByteCount(t, i);
    // A strip with no data libtiff reads as none; it says so itself.
    if (size == 0) continue;
    raw.resize(static_cast<std::size_t>(std::min<uint64_t>(size, src.bytes.size())));
    const tmsize_t read = tiled ? TIFFReadRawTile(t, i, raw.data(), static_cast<tmsize_t>(raw.size()))
                                : TIFFReadRawStrip(t, i, raw.data(), static_cast<tmsize_t>(raw.size()));
    if (read < 0) RaiseTiff(src, "cannot read " + (what + std::to_string(i)));
    const uint64_t decoded = tiled ? static_cast<uint64_t>(TIFFTileSize64(t)) : StripBytes(t, i);
    const std::string fault = inflater.Fault({raw.data(), static_cast<std::size_t>(read)}, decoded);
    if (!fault.empty()) RaiseBadImage("img.DecodeImage", src.format, what + std::to_string(i) + " " + fault);
  }
}

}  // namespace img::detail
