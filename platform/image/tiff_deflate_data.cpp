#include "platform/image/tiff_deflate_data.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "platform/image/image_error.h"
#include "platform/image/tiff_striles.h"

namespace img::detail {

namespace {

// A strip or tile that decodes to at most this is inflated whole by
// libdeflate, several times zlib's speed (libtiff reads a whole strip so);
// a larger one (a page in one strip) by zlib a piece at a time, so that
// the check never holds what a page decodes to.
constexpr uint64_t kWholeStrile = uint64_t{16} << 20;

struct DecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// Inflates zlib streams, nothing of them kept. Fault is empty when the
// data is one zlib stream whose Adler-32 holds, of least to most bytes;
// else what is wrong. Bytes after the stream's end are not read, as no
// reader reads them.
class StrileInflater {
 public:
  StrileInflater() = default;
  ~StrileInflater() {
    if (zlibReady_) inflateEnd(&zs_);
  }
  StrileInflater(const StrileInflater&) = delete;
  StrileInflater& operator=(const StrileInflater&) = delete;

  std::string Fault(std::span<const uint8_t> data, uint64_t least, uint64_t most) {
    return most <= kWholeStrile ? Whole(data, least, most) : Streamed(data, least, most);
  }

 private:
  std::string Whole(std::span<const uint8_t> data, uint64_t least, uint64_t most) {
    if (!whole_) {
      whole_.reset(libdeflate_alloc_decompressor());
      if (!whole_) throw std::bad_alloc();
    }
    if (out_.size() < most) out_.resize(static_cast<std::size_t>(most));
    std::size_t made = 0;
    const libdeflate_result result = libdeflate_zlib_decompress_ex(whole_.get(), data.data(), data.size(), out_.data(),
                                                                   static_cast<std::size_t>(most), nullptr, &made);
    if (result == LIBDEFLATE_SUCCESS) return made < least ? kTooLittle : std::string();
    // libdeflate reads past a stream's cut end as if zeros followed, so a
    // stream cut short may run out of room as one too long does: zlib,
    // reading it on, says which (only for data already refused).
    return Streamed(data, least, most);
  }

  std::string Streamed(std::span<const uint8_t> data, uint64_t least, uint64_t most) {
    if (!zlibReady_) {
      if (inflateInit(&zs_) != Z_OK) throw std::bad_alloc();
      zlibReady_ = true;
    } else if (inflateReset(&zs_) != Z_OK) {
      return "zlib cannot start";
    }
    std::array<Bytef, 65536> scratch;
    uint64_t made = 0;
    zs_.next_in = const_cast<Bytef*>(data.data());
    zs_.avail_in = static_cast<uInt>(std::min<std::size_t>(data.size(), UINT32_MAX));
    for (;;) {
      zs_.next_out = scratch.data();
      zs_.avail_out = static_cast<uInt>(scratch.size());
      const int status = inflate(&zs_, Z_NO_FLUSH);
      made += scratch.size() - zs_.avail_out;
      if (made > most) return kTooMuch;
      if (status == Z_STREAM_END) return made < least ? kTooLittle : std::string();
      if (status == Z_MEM_ERROR) throw std::bad_alloc();
      if (status == Z_BUF_ERROR || (status == Z_OK && zs_.avail_in == 0 && zs_.avail_out > 0)) {
        return kCut;
      }
      if (status != Z_OK) {
        return std::string("Deflate data that does not hold (") + (zs_.msg ? zs_.msg : "no zlib data") + ")";
      }
    }
  }

  static constexpr char kCut[] = "is cut short (it ends before its Deflate stream does)";
  static constexpr char kTooMuch[] = "holds more than its rows";
  static constexpr char kTooLittle[] = "holds fewer than its rows";

  std::unique_ptr<libdeflate_decompressor, DecompressorFree> whole_;
  std::vector<uint8_t> out_;
  z_stream zs_{};
  bool zlibReady_ = false;
};

}  // namespace

void CheckDeflateStriles(TIFF* t, const TiffSource& src) {
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
  if (compression != COMPRESSION_ADOBE_DEFLATE && compression != COMPRESSION_DEFLATE) return;
  const bool tiled = TIFFIsTiled(t);
  const uint32_t striles = tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
  StrileInflater inflater;
  for (uint32_t i = 0; i < striles; ++i) {
    const std::span<const uint8_t> data = StrileBytes(t, src, i);
    uint64_t least = 0;
    uint64_t most = 0;
    if (tiled) {
      least = most = static_cast<uint64_t>(TIFFTileSize64(t));
    } else {
      const StripRows rows = RowsOfStrip(t, i);
      least = TIFFVStripSize64(t, rows.own);
      most = TIFFVStripSize64(t, rows.most);
    }
    const std::string fault = inflater.Fault(data, least, most);
    if (!fault.empty()) {
      RaiseBadImage("img.DecodeImage", src.format, (tiled ? "tile " : "strip ") + std::to_string(i) + " " + fault);
    }
  }
  // libtiff sets up the page's predictor, and refuses one it cannot undo as
  // the page decoder then does, only once it decodes: one row of the first
  // strip or tile, decoded by libtiff, readies it.
  const uint64_t rowBytes = tiled ? TIFFTileRowSize64(t) : TIFFScanlineSize64(t);
  std::vector<uint8_t> row(static_cast<std::size_t>(rowBytes));
  const tmsize_t size = static_cast<tmsize_t>(row.size());
  if ((tiled ? TIFFReadEncodedTile(t, 0, row.data(), size) : TIFFReadEncodedStrip(t, 0, row.data(), size)) < 0) {
    RaiseTiff(src, tiled ? "cannot read tile 0" : "cannot read strip 0");
  }
  RaiseIfDamaged(src);
}

}  // namespace img::detail
