// The metrics of the Linux desktop: our documented defaults at 96 pixels per
// inch, scaled to the resolution the desktop declares (XSETTINGS Xft/DPI,
// else the X resource Xft.dpi); the system font as XSETTINGS Gtk/FontName
// names it, else fontconfig's sans-serif face at the size its configuration
// sets, else at 9 points.

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/desktop/desktop_settings.h"
#include "common/desktop/nc_metrics.h"

namespace korm {

namespace {

constexpr double kBaseDpi = 96;
constexpr double kDefaultPoints = 9;

LogFont DefaultFont(int32_t weight) {
  LogFont f;
  f.lfHeight = -12;
  f.lfWeight = weight;
  return f;
}

// A resolution a desktop may sensibly declare.
std::optional<double> Sane(std::optional<double> dpi) {
  if (dpi && *dpi >= 24 && *dpi <= 960) return dpi;
  return std::nullopt;
}

struct Declared {
  std::optional<double> dpi;
  std::string fontName;
};

Declared FromXSettings(const std::vector<uint8_t>& property) {
  Declared d;
  if (property.empty()) return d;
  const auto settings = ParseXSettings(property);
  if (!settings) return d;
  for (const XSetting& s : *settings) {
    // Xft/DPI is in 1024ths of a pixel per inch; -1 means "use the default".
    if (s.name == "Xft/DPI" && s.integer && *s.integer > 0) d.dpi = *s.integer / 1024.0;
    if (s.name == "Gtk/FontName" && s.text) d.fontName = *s.text;
  }
  return d;
}

int32_t Scaled(int32_t size, double scale) {
  return std::max<int32_t>(1, static_cast<int32_t>(std::lround(size * scale)));
}

}  // namespace

NonClientMetrics DesktopDefaultMetrics() {
  NonClientMetrics m;
  m.iBorderWidth = 1;
  m.iScrollWidth = 17;
  m.iScrollHeight = 17;
  m.iCaptionWidth = 18;
  m.iCaptionHeight = 18;
  m.lfCaptionFont = DefaultFont(700);
  m.iSmCaptionWidth = 12;
  m.iSmCaptionHeight = 15;
  m.lfSmCaptionFont = DefaultFont(400);
  m.iMenuWidth = 18;
  m.iMenuHeight = 18;
  m.lfMenuFont = DefaultFont(400);
  m.lfStatusFont = DefaultFont(400);
  m.lfMessageFont = DefaultFont(400);
  return m;
}

bool MetricsFromSettings(const DesktopSettings& settings, NonClientMetrics& metrics, LogFont& iconFont) {
  const Declared declared = FromXSettings(settings.xsettings);
  const double dpi = Sane(declared.dpi).value_or(Sane(XftDpi(settings.resources)).value_or(kBaseDpi));
  FontDescription font = ParseFontName(declared.fontName);
  if (font.family.empty()) {
    font.family = settings.fontconfigFamily;
    font.points = font.points ? font.points : settings.fontconfigPoints;
  }
  if (font.family.empty()) return false;

  const double scale = dpi / kBaseDpi;
  NonClientMetrics m = DesktopDefaultMetrics();
  for (int32_t* size : {&m.iBorderWidth, &m.iScrollWidth, &m.iScrollHeight, &m.iCaptionWidth, &m.iCaptionHeight,
                        &m.iSmCaptionWidth, &m.iSmCaptionHeight, &m.iMenuWidth, &m.iMenuHeight}) {
    *size = Scaled(*size, scale);
  }
  // A character height in pixels at the desktop's resolution.
  double points = font.points.value_or(kDefaultPoints);
  if (!UsableFontPoints(points)) points = kDefaultPoints;
  const auto pixels = static_cast<int32_t>(std::lround(points * dpi / 72));
  LogFont icon = DefaultFont(400);
  for (LogFont* f : {&m.lfCaptionFont, &m.lfSmCaptionFont, &m.lfMenuFont, &m.lfStatusFont, &m.lfMessageFont, &icon}) {
    f->lfFaceName = font.family;
    f->lfHeight = -std::max(pixels, 1);
    f->lfWeight = f == &m.lfCaptionFont ? std::max(700, font.weight) : font.weight;
    f->lfItalic = font.italic ? 1 : 0;
  }
  metrics = m;
  iconFont = icon;
  return true;
}

MetricsSource DesktopMetricsSource(std::function<DesktopSettings()> read) {
  // One reading serves both parts of a snapshot: the icon font is asked for
  // right after the metrics.
  auto icon = std::make_shared<std::optional<LogFont>>();
  MetricsSource source;
  source.metrics = [read, icon](NonClientMetrics& out) {
    LogFont iconFont;
    if (!MetricsFromSettings(read(), out, iconFont)) return false;
    *icon = iconFont;
    return true;
  };
  source.iconFont = [read, icon](LogFont& out) {
    if (!icon->has_value()) {
      NonClientMetrics unused;
      LogFont iconFont;
      if (!MetricsFromSettings(read(), unused, iconFont)) return false;
      *icon = iconFont;
    }
    out = **icon;
    icon->reset();
    return true;
  };
  return source;
}

}  // namespace korm
