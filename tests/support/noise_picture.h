#pragma once
// A colour picture of noise, which no codec compresses: a scanned page's
// worth of bytes in a file of a few pages.

#include <cstdint>

#include "platform/image/bitmap.h"

namespace testsupport {

img::Bitmap NoisePicture(int width, int height, uint32_t seed);

}  // namespace testsupport
