#pragma once
// Pictures with their transparency, for drawing one picture over another
// (icons and list images over a window's background). Decoding for pages
// and documents stays in decode.h, which lays transparent pixels on white.

#include <cstdint>
#include <span>
#include <string>

#include "platform/image/bitmap.h"

namespace img {

// Decodes to RGBA. PNG keeps its alpha (palette transparency included);
// the other formats come out opaque. Errors as DecodeImage.
Bitmap DecodeImageRgba(std::span<const uint8_t> bytes);
// ReadFileBytes + DecodeImageRgba.
Bitmap LoadImageFileRgba(const std::string& path);

// A grey, RGB or RGBA picture as RGBA (opaque unless it had alpha).
Bitmap ToRgba(const Bitmap& source);

// Draws `image` with its alpha over `target` (grey is not a target: RGB or
// RGBA), its top-left corner at (x, y); what falls outside is cut off.
void DrawOver(Bitmap& target, const Bitmap& image, int x, int y);

}  // namespace img
