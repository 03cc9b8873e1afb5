// PNG decoding over libpng's simplified reader, which handles palettes,
// 16-bit samples, interlacing and gamma itself and never prints.

#include <png.h>
#include <zlib.h>

#include <cstring>

#include "platform/image/codecs.h"
#include "platform/image/image_error.h"

namespace img::detail {

namespace {

constexpr char kSource[] = "img.DecodeImage";

uint32_t ReadBe32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Walks the chunks to the end: the resolution from the pHYs chunk, which
// the simplified reader does not report and which must come before the
// image data; and whether the file holds every chunk whole up to its IEND.
// The reader stops after the image data, so a file cut in the chunks after
// it (a cut download) would pass for whole. What follows IEND is not read.
bool WalkChunks(std::span<const uint8_t> bytes, Bitmap* out) {
  std::size_t pos = 8;
  bool afterData = false;
  while (pos + 12 <= bytes.size()) {
    const uint32_t length = ReadBe32(&bytes[pos]);
    if (length > bytes.size() - pos - 12) return false;
    const uint8_t* type = &bytes[pos + 4];
    if (std::memcmp(type, "IEND", 4) == 0) {
      const uLong crc = crc32(0L, type, 4 + length);
      return length == 0 && crc == ReadBe32(&bytes[pos + 8]);
    }
    if (std::memcmp(type, "IDAT", 4) == 0) afterData = true;
    if (!afterData && std::memcmp(type, "pHYs", 4) == 0 && length == 9) {
      const uint8_t* data = &bytes[pos + 8];
      const uint32_t x = ReadBe32(data);
      const uint32_t y = ReadBe32(data + 4);
      if (data[8] == 1 && x > 0 && y > 0) {  // pixels per metre
        out->dpiX = x * 0.0254;
        out->dpiY = y * 0.0254;
      }
    }
    pos += 12 + static_cast<std::size_t>(length);
  }
  return false;
}

struct ImageGuard {
  png_image* image;
  ~ImageGuard() { png_image_free(image); }
};

}  // namespace

Bitmap DecodePng(std::span<const uint8_t> bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ImageGuard guard{&image};
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    RaiseBadImage(kSource, "PNG", image.message);
  }
  CheckDimensions(kSource, "PNG", image.width, image.height);
  const bool colour = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
  // Without an alpha channel in the output format, the reader lays
  // transparent pixels on the background given below.
  image.format = colour ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  Bitmap out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.channels = colour ? 3 : 1;
  out.pixels.resize(out.Stride() * out.height);
  png_color white{255, 255, 255};
  if (!png_image_finish_read(&image, &white, out.pixels.data(), static_cast<png_int_32>(out.Stride()), nullptr)) {
    RaiseBadImage(kSource, "PNG", image.message);
  }
  if (!WalkChunks(bytes, &out)) RaiseBadImage(kSource, "PNG", "the file ends before its IEND chunk");
  return out;
}

}  // namespace img::detail
