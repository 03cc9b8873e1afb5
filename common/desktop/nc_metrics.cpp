#include "common/desktop/nc_metrics.h"

#include <cmath>

namespace korm {

bool cNCMetrics::GetMetrics() {
  if (!source_.metrics || !source_.metrics(ncm_)) return false;
  return source_.iconFont && source_.iconFont(iconFont_);
}

std::shared_ptr<StdFont> cNCMetrics::Font(const img::Bitmap& hdc, int32_t eFontNum) const {
  const LogFont* record = nullptr;
  switch (eFontNum) {
    case IconFont: record = &iconFont_; break;
    case CaptionFont: record = &ncm_.lfCaptionFont; break;
    case SMCaptionFont: record = &ncm_.lfSmCaptionFont; break;
    case MenuFOnt: record = &ncm_.lfMenuFont; break;
    case StatusFont: record = &ncm_.lfStatusFont; break;
    case MessageFont: record = &ncm_.lfMessageFont; break;
    default: return nullptr;
  }
  auto font = std::make_shared<StdFont>();
  font->Name = record->lfFaceName;
  // A positive height is a cell height and stands as it is; a negative one
  // is a character height in pixels, turned into points.
  const double dpiY = hdc.dpiY > 0 ? hdc.dpiY : img::kDefaultDpi;
  font->Size = record->lfHeight > 0 ? record->lfHeight : std::fabs(72.0 / dpiY * record->lfHeight);
  font->Charset = record->lfCharSet;
  font->Italic = record->lfItalic != 0;
  font->Underline = record->lfUnderline != 0;
  font->Strikethrough = record->lfStrikeOut != 0;
  font->Bold = record->lfWeight > 400;
  return font;
}

}  // namespace korm
