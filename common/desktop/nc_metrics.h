#pragma once
// cNCMetrics: a snapshot of the desktop's window-part sizes (borders, scroll
// bars, captions, menus) and system fonts, so the host can draw its own
// window parts in the desktop's style. Nothing is read until GetMetrics.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/desktop/desktop_settings.h"
#include "common/desktop/std_font.h"
#include "platform/com/object.h"
#include "platform/image/bitmap.h"

namespace korm {

// A logical font: a negative height is the character height in pixels, a
// positive one the cell height.
struct LogFont {
  int32_t lfHeight = 0;
  int32_t lfWeight = 0;
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = 0;
  std::string lfFaceName;
};

struct NonClientMetrics {
  int32_t iBorderWidth = 0;
  int32_t iScrollWidth = 0;
  int32_t iScrollHeight = 0;
  int32_t iCaptionWidth = 0;
  int32_t iCaptionHeight = 0;
  LogFont lfCaptionFont;
  int32_t iSmCaptionWidth = 0;
  int32_t iSmCaptionHeight = 0;
  LogFont lfSmCaptionFont;
  int32_t iMenuWidth = 0;
  int32_t iMenuHeight = 0;
  LogFont lfMenuFont;
  LogFont lfStatusFont;
  LogFont lfMessageFont;
};

// Where the snapshot comes from; each returns false when it cannot tell.
struct MetricsSource {
  std::function<bool(NonClientMetrics&)> metrics;
  std::function<bool(LogFont&)> iconFont;
};

// The Linux desktop: the settings read by `read` (the X server and fontconfig
// unless told otherwise), see MetricsFromSettings.
MetricsSource DesktopMetricsSource(std::function<DesktopSettings()> read = ReadDesktopSettings);
// The sizes and fonts we report at 96 pixels per inch, face names left empty:
// border 1, scroll bars 17 x 17, captions 18 x 18, small captions 12 x 15,
// menus 18 x 18; every font 9 points (height -12), captions bold (700), the
// others regular (400), character set 0.
NonClientMetrics DesktopDefaultMetrics();
// The defaults scaled to the resolution the desktop declares (XSETTINGS
// Xft/DPI, else the X resource Xft.dpi, else 96); every font of the face,
// size and style XSETTINGS Gtk/FontName names, else of fontconfig's
// sans-serif family at the size its configuration sets (else 9 points);
// captions at least bold. False when no font family is known.
bool MetricsFromSettings(const DesktopSettings& settings, NonClientMetrics& metrics, LogFont& iconFont);

enum CNCMetricsFontTypes : int32_t {
  IconFont = 1,
  CaptionFont = 2,
  SMCaptionFont = 3,
  MenuFOnt = 4,
  StatusFont = 5,
  MessageFont = 6,
};

class cNCMetrics : public com::Object {
 public:
  cNCMetrics() : cNCMetrics(DesktopMetricsSource()) {}
  explicit cNCMetrics(MetricsSource source) : source_(std::move(source)) {}

  std::string TypeName() const override { return "cNCMetrics"; }

  // Takes the snapshot; false when either part could not be read (what the
  // failed part would have filled stays as it was; the icon font is not read
  // when the metrics fail).
  bool GetMetrics();
  // A new font for that kind; nullptr for an unknown kind. hdc tells the
  // vertical pixels per inch, used to turn a character height into points.
  std::shared_ptr<StdFont> Font(const img::Bitmap& hdc, int32_t eFontNum) const;

  int32_t CaptionHeight() const { return ncm_.iCaptionHeight; }
  int32_t CaptionWIdth() const { return ncm_.iCaptionWidth; }
  int32_t MenuHeight() const { return ncm_.iMenuHeight; }
  int32_t MenuWidth() const { return ncm_.iMenuWidth; }
  int32_t ScrollHeight() const { return ncm_.iScrollHeight; }
  int32_t ScrollWidth() const { return ncm_.iScrollWidth; }
  int32_t SMCaptionHeight() const { return ncm_.iSmCaptionHeight; }
  int32_t SMCaptionWIdth() const { return ncm_.iSmCaptionWidth; }
  int32_t BorderWidth() const { return ncm_.iBorderWidth; }

 private:
  MetricsSource source_;
  NonClientMetrics ncm_;
  LogFont iconFont_;
};

}  // namespace korm
