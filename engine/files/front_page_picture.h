#pragma once
// The case files that PreGetDoc derives from others: the name of a
// document's first page file, and the abstract picture cut out of the front
// page of the sites whose front pages show it at a fixed place.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pdf/toolkit.h"

namespace brivo {

// "000001" and the extension the site's page files have for the case type.
std::string FirstPageFileName(int32_t site, int32_t caseType);

// The visible part of the front page that shows the abstract picture, as
// left, top, width and height in points for a page of the given size;
// nothing for a site (and case type) whose front page has no fixed picture.
struct CropRect {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
};
std::optional<CropRect> AbstractPictureArea(int32_t site, int32_t caseType, double pageWidth, double pageHeight);

// Renders that part of page 1 of the front-page PDF at 200 dots per inch into
// the picture file. False when the site has no such area or the render
// failed; an error of the toolkit is logged as one of the caller (procedure
// and module).
struct PictureCaller {
  std::string_view procedure = "PreGetDoc";
  std::string_view module = "modCommon";
};
bool RenderAbstractPicture(pdf::PdfToolkit& pdf, int32_t site, int32_t caseType, const std::string& frontPage,
                           const std::string& picture, const PictureCaller& caller = {});

}  // namespace brivo
