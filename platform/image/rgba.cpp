#include "platform/image/rgba.h"

#include <png.h>

#include <algorithm>
#include <cstring>

#include "platform/image/decode.h"
#include "platform/image/file_bytes.h"
#include "platform/image/image_error.h"
#include "platform/image/image_format.h"

namespace img {

namespace {

constexpr char kSource[] = "img.DecodeImageRgba";

struct ImageGuard {
  png_image* image;
  ~ImageGuard() { png_image_free(image); }
};

Bitmap DecodePngRgba(std::span<const uint8_t> bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ImageGuard guard{&image};
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) RaiseBadImage(kSource, "PNG", image.message);
  CheckDimensions(kSource, "PNG", image.width, image.height);
  image.format = PNG_FORMAT_RGBA;
  Bitmap out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.channels = 4;
  out.pixels.resize(out.Stride() * out.height);
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), static_cast<png_int_32>(out.Stride()), nullptr)) {
    RaiseBadImage(kSource, "PNG", image.message);
  }
  return out;
}

}  // namespace

Bitmap DecodeImageRgba(std::span<const uint8_t> bytes) {
  if (SniffFormat(bytes) == ImageFormat::Png) return DecodePngRgba(bytes);
  return ToRgba(DecodeImage(bytes));
}

Bitmap LoadImageFileRgba(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path, "img.LoadImageFileRgba");
  try {
    return DecodeImageRgba(bytes);
  } catch (const com::ComError& e) {
    throw com::ComError(e.Number(), e.Source(), e.Description() + " (" + path + ")");
  }
}

Bitmap ToRgba(const Bitmap& source) {
  if (source.channels == 4) return source;
  Bitmap out = Bitmap::Create(source.width, source.height, 4, 255);
  out.dpiX = source.dpiX;
  out.dpiY = source.dpiY;
  const std::size_t n = static_cast<std::size_t>(source.width) * source.height;
  for (std::size_t i = 0; i < n; ++i) {
    for (int c = 0; c < 3; ++c) {
      out.pixels[i * 4 + c] = source.pixels[i * source.channels + (source.channels == 1 ? 0 : c)];
    }
  }
  return out;
}

void DrawOver(Bitmap& target, const Bitmap& image, int x, int y) {
  if (target.channels < 3) com::Raise(com::kErrInvalidArgument, "img.DrawOver", "Cannot draw over a grey picture");
  const Bitmap rgba = image.channels == 4 ? Bitmap() : ToRgba(image);
  const Bitmap& src = image.channels == 4 ? image : rgba;
  const int x0 = std::max(0, -x), x1 = std::min(src.width, target.width - x);
  const int y0 = std::max(0, -y), y1 = std::min(src.height, target.height - y);
  for (int sy = y0; sy < y1; ++sy) {
    const uint8_t* in = src.Row(sy);
    uint8_t* out = target.Row(sy + y);
    for (int sx = x0; sx < x1; ++sx) {
      const uint8_t* s = in + sx * 4;
      uint8_t* d = out + static_cast<std::size_t>(sx + x) * target.channels;
      const unsigned a = s[3];
      if (a == 0) continue;
      if (target.channels == 3) {
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * a + d[c] * (255 - a) + 127) / 255);
        continue;
      }
      // Source over an RGBA target, in straight alpha.
      const unsigned da = d[3] * (255 - a) / 255;
      const unsigned oa = a + da;
      for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * a + d[c] * da + oa / 2) / oa);
      d[3] = static_cast<uint8_t>(oa);
    }
  }
}

}  // namespace img
