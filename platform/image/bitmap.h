#pragma once
// A decoded picture: 8-bit grey, RGB or RGBA samples (alpha not
// premultiplied), rows top to bottom without padding, with the resolution
// the file declared.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace img {

// Resolution assumed when a file declares none.
inline constexpr double kDefaultDpi = 96.0;

struct Bitmap {
  int width = 0;
  int height = 0;
  int channels = 0;  // 1 grey, 3 RGB, 4 RGBA
  double dpiX = kDefaultDpi;
  double dpiY = kDefaultDpi;
  std::vector<uint8_t> pixels;

  // A picture of the given size filled with one sample value (white by default).
  static Bitmap Create(int width, int height, int channels, uint8_t fill = 255);

  std::size_t Stride() const { return static_cast<std::size_t>(width) * channels; }
  uint8_t* Row(int y) { return pixels.data() + Stride() * y; }
  const uint8_t* Row(int y) const { return pixels.data() + Stride() * y; }
  bool Empty() const { return width <= 0 || height <= 0; }

  // True for a grey picture that holds only black and white, as scanned
  // drawings and fax pages do.
  bool IsBilevel() const;
};

}  // namespace img
