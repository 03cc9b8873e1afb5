#include "common/desktop/ole_colour.h"

#include <array>

namespace korm {

namespace {

// Numbers 0 to 30, written 0xRRGGBB for reading.
constexpr std::array<uint32_t, 31> kSystemColours = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000, 0xB4B4B4,
    0xF4F7FC, 0xABABAB, 0x3399FF, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x434E54, 0xFFFFFF, 0x696969,
    0xE3E3E3, 0x000000, 0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
};

}  // namespace

int32_t GetSysColor(int index) {
  if (index < 0 || index >= static_cast<int>(kSystemColours.size())) return 0;
  const uint32_t rrggbb = kSystemColours[static_cast<std::size_t>(index)];
  return static_cast<int32_t>((rrggbb >> 16) | (rrggbb & 0xFF00) | (rrggbb & 0xFF) << 16);
}

int32_t TranslateOleColour(uint32_t clr) {
  switch (clr >> 24) {
    case 0x00:  // RGB
    case 0x02:  // palette-relative RGB
      return static_cast<int32_t>(clr & 0xFFFFFF);
    case 0x80: {
      const uint32_t index = clr & 0xFFFFFF;
      if (index >= kSystemColours.size()) return -1;
      return GetSysColor(static_cast<int>(index));
    }
    default:
      return -1;
  }
}

}  // namespace korm
