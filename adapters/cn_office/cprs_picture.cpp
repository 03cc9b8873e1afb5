#include "adapters/cn_office/cprs_picture.h"

#include <optional>
#include <string>

#include "adapters/cn_office/cprs_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/design_picture.h"
#include "adapters/frame/thumbnail.h"

namespace brivo::adapters::cprs {
namespace mc = modCommon;

namespace {

// The abstract page's image address (empty without a case key or an
// image); none when the page cannot be had.
std::optional<std::string> AbstractImage(const CaseInfo& c) {
  std::string address;
  const std::string key = CaseKey(c.URL());
  if (key.empty()) return address;
  if (!mc::GetHtmlPage(PageFolder() + "../comm/getzhaiyao.aspx?idx=" + key + "&Ty=CNG", "GET", "", "", true,
                       nullptr, false))
    return std::nullopt;
  const auto& page = ThreadAdapterState().g_HtmlDoc;
  if (!page) com::Raise(com::kErrObjectNotSet, "g_HtmlDoc");
  if (const auto image = page->GetElementById("imgZhaiYao")) {
    address = image->Src();
    clsBllMain::GetFullUrl(address, ThreadAdapterState().g_Site->PageURL());
  }
  return address;
}

}  // namespace

void DownAbstractPic(int32_t lngCurWork, bool& result, const std::function<void()>& frontPage) {
  const ThumbnailOnExit thumbnail;
  CaseInfo& c = ThreadCase();
  const int32_t type = com::Variant(c.CaseTypeID()).ToInt32();
  if (type == ToInt(CaseTypeIDEnum::Invention) || type == ToInt(CaseTypeIDEnum::UtilityModel)) {
    if (const auto address = AbstractImage(c)) result = mc::DownAbstractPic(*address, lngCurWork, ".jpg");
  } else if (type == ToInt(CaseTypeIDEnum::Design)) {
    PictureFromFirstDesignPage(lngCurWork, frontPage);
  }
}

}  // namespace brivo::adapters::cprs
