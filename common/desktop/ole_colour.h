#pragma once
// Colours as the host passes them: an RGB value 0x00BBGGRR, or a system
// colour (the high bit set, the low byte its number). The system colours
// are the desktop defaults of the host's platform; no Linux desktop setting
// maps onto them.

#include <cstdint>

namespace korm {

// System colour numbers the helpers use themselves.
inline constexpr int kColorWindow = 5;
inline constexpr int kColorHighlight = 13;
inline constexpr int kColorBtnFace = 15;
inline constexpr int kColorBtnShadow = 16;
inline constexpr int kColorBtnHighlight = 20;
inline constexpr int kColor3DLight = 22;

// The RGB value of a system colour; 0 for a number out of range.
int32_t GetSysColor(int index);

// An OLE colour as RGB; -1 for a system colour that does not exist or a
// palette entry (there are no palettes here).
int32_t TranslateOleColour(uint32_t clr);

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
inline Rgb RgbOf(int32_t colour) {
  return Rgb{static_cast<uint8_t>(colour & 0xFF), static_cast<uint8_t>(colour >> 8 & 0xFF), static_cast<uint8_t>(colour >> 16 & 0xFF)};
}
inline int32_t ColourOf(Rgb rgb) { return rgb.r | rgb.g << 8 | rgb.b << 16; }

}  // namespace korm
