// The metrics of the Linux desktop: the system font's family as fontconfig
// resolves the desktop's sans-serif face; sizes are our documented defaults.

#include <fontconfig/fontconfig.h>

#include <memory>

#include "common/desktop/nc_metrics.h"

namespace korm {

namespace {

struct PatternFree {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

// The family fontconfig picks for sans-serif text; empty when none is installed.
std::string DesktopSansFamily() {
  Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif")));
  if (!pattern) return {};
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  FcChar8* family = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch || !family) return {};
  return reinterpret_cast<const char*>(family);
}

LogFont DefaultFont(int32_t weight) {
  LogFont f;
  f.lfHeight = -12;
  f.lfWeight = weight;
  return f;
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

MetricsSource DesktopMetricsSource() {
  MetricsSource source;
  source.metrics = [](NonClientMetrics& out) {
    const std::string family = DesktopSansFamily();
    if (family.empty()) return false;
    NonClientMetrics m = DesktopDefaultMetrics();
    for (LogFont* f : {&m.lfCaptionFont, &m.lfSmCaptionFont, &m.lfMenuFont, &m.lfStatusFont, &m.lfMessageFont}) {
      f->lfFaceName = family;
    }
    out = m;
    return true;
  };
  source.iconFont = [](LogFont& out) {
    const std::string family = DesktopSansFamily();
    if (family.empty()) return false;
    out = DefaultFont(400);
    out.lfFaceName = family;
    return true;
  };
  return source;
}

}  // namespace korm
