/*
 * Fills a three-channel bitmap from a linear congruential generator, so the same seed and size
 * give the same picture.
 */
#include "tests/support/noise_picture.h"

namespace testsupport {

img::Bitmap NoisePicture(int width, int height, uint32_t seed) {
  img::Bitmap noise = img::Bitmap::Create(width, height, 3, 0);
  for (int y = 0; y < noise.height; ++y) {
    for (int x = 0; x < noise.width * 3; ++x) {
      seed = seed * 1103515245 + 12345;
      noise.Row(y)[x] = static_cast<uint8_t>(seed >> 24);
    }
  }
  return noise;
}

}  // namespace testsupport
