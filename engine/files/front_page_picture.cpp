#include "engine/files/front_page_picture.h"

#include <algorithm>
#include <initializer_list>

#include "bll/enums.h"
#include "engine/files/engine_log.h"
#include "platform/com/error.h"

namespace brivo {
namespace {

bool OneOf(int32_t value, std::initializer_list<int32_t> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

constexpr int32_t kDesign = static_cast<int32_t>(CaseTypeIDEnum::Design);
constexpr double kRenderDpi = 200;

}  // namespace

std::string FirstPageFileName(int32_t site, int32_t caseType) {
  if (OneOf(site, {2, 10, 11, 30, 31, 40, 50, 51, 70, 80, 200, 201, 240, 250, 251})) return "000001.pdf";
  if (site == 7 && (caseType == 2 || caseType == 3)) return "000001.pdf";
  if (OneOf(site, {1, 5, 7, 252}) && caseType == kDesign) return "000001.jpg";
  if (site == 60) return "000001.gif";
  return "000001.tif";
}

std::optional<CropRect> AbstractPictureArea(int32_t site, int32_t caseType, double pageWidth, double pageHeight) {
  // SIPO inventions and utility models: the 230 point square whose lower
  // edge lies 490 points below the top, where the office prints the drawing.
  if (site == static_cast<int32_t>(SiteEnum::SIPO) && caseType != kDesign) {
    return CropRect{310, pageHeight - 490 + 230, 230, 230};
  }
  // US front pages: the whole width below the top 385 points.
  if (site == static_cast<int32_t>(SiteEnum::US_PATFT) || site == static_cast<int32_t>(SiteEnum::US_APPFT)) {
    return CropRect{0, pageHeight - 385, pageWidth, pageHeight - 385};
  }
  return std::nullopt;
}

bool RenderAbstractPicture(pdf::PdfToolkit& pdf, int32_t site, int32_t caseType, const std::string& frontPage,
                           const std::string& picture, const PictureCaller& caller) {
  int document = 0;
  bool ok = false;
  try {
    document = pdf.LoadFromFile(frontPage);
    const auto area = AbstractPictureArea(site, caseType, pdf.PageWidth(), pdf.PageHeight());
    if (area) {
      pdf.SetCropBox(area->left, area->top, area->width, area->height);
      ok = pdf.RenderPageToFile(kRenderDpi, 1, picture) == 1;
    }
  } catch (const com::ComError& e) {
    LogEngineError(e, caller.procedure, caller.module);
  }
  if (document != 0) pdf.RemoveDocument(document);
  return ok;
}

}  // namespace brivo
