#pragma once
// What the Linux desktop says about its sizes and fonts, as read from the X
// server (the resource database, the XSETTINGS of a running settings manager)
// and from fontconfig, and how it is interpreted.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korm {

struct DesktopSettings {
  std::string resources;            // the X resource database text (RESOURCE_MANAGER)
  std::vector<uint8_t> xsettings;   // the XSETTINGS property; empty when no manager runs
  std::string fontconfigFamily;     // the family fontconfig picks for sans-serif text
  std::optional<double> fontconfigPoints;  // the size fontconfig's configuration sets, if any
};

// Reads them from the X server named by DISPLAY (nothing from X when none
// can be reached) and from fontconfig.
DesktopSettings ReadDesktopSettings();

// One XSETTINGS value: an integer, a text or a colour (kept as its text of
// four 16-bit channels, unused here).
struct XSetting {
  std::string name;
  std::optional<int32_t> integer;
  std::optional<std::string> text;
};
// The settings of an XSETTINGS property; nothing when it is malformed.
std::optional<std::vector<XSetting>> ParseXSettings(const std::vector<uint8_t>& property);

// Xft.dpi of a resource database text; nothing when unset or not a number.
std::optional<double> XftDpi(const std::string& resources);

// A font named the way GTK names it ("Family [styles] [size]").
struct FontDescription {
  std::string family;
  std::optional<double> points;
  int32_t weight = 400;
  bool italic = false;
};
// A name whose last word is a number but no usable size describes no font.
FontDescription ParseFontName(const std::string& name);

// Sizes beyond this are no desktop's font: their pixel height would not fit.
inline constexpr double kMaxFontPoints = 1000;
bool UsableFontPoints(double points);

}  // namespace korm
