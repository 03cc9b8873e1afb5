#include "adapters/cn_office/cprs_picture.h"

#include <string>

#include "adapters/cn_office/cprs_site.h"
#include "adapters/frame/case_objects.h"

namespace brivo::adapters::cprs {
namespace mc = modCommon;

namespace {

std::string DownloadFolder() {
  korm::dal::ClassMapRef cm;
  return mc::GetIPFolder(cm, "", ThreadCase(), true) + ThreadAdapterState().g_DownloadSettings.g_strDownFolder;
}

// The abstract page's image address; none when the page cannot be had.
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

void DesignPicture(int32_t lngCurWork, const std::string& folder, const std::string& picture,
                   const std::function<void()>& frontPage) {
  korm::clsFileSystem& fs = ThreadFiles();
  CaseInfo& c = ThreadCase();
  if (!fs.FolderExists(folder)) fs.CreateFolder(folder);
  const std::string firstPage =
      fs.BuildPath(fs.BuildPath(folder, ThreadAdapterState().g_DownloadSettings.g_strPagesFolder), "000001.jpg");
  if (!mc::IsCacheFileValid(firstPage, lngCurWork)) frontPage();
  if (fs.FileExists(firstPage)) {
    fs.CopyFile(firstPage, picture, true, true);
    c.SetAPicStatusID("1");
    mc::SetWorkDone(lngCurWork);
  } else if (c.DocFStatusID() == "2") {
    c.SetAPicStatusID("2");
    mc::SetWorkDone(lngCurWork);
  }
}

}  // namespace

void DownAbstractPic(int32_t lngCurWork, bool& result, const std::function<void()>& frontPage) {
  const AdapterState& s = ThreadAdapterState();
  korm::clsFileSystem& fs = ThreadFiles();
  const std::string folder = DownloadFolder();
  const std::string picture = fs.BuildPath(folder, s.g_DownloadSettings.g_strAbstractPicFile);
  // The thumbnail is made whenever a picture is there, also after an error.
  const auto thumbnail = [&] {
    const std::string file = fs.BuildPath(folder, s.g_DownloadSettings.g_strThumbnailFile);
    if (!fs.FileExists(file) && fs.FileExists(picture)) mc::GenThumbnailImage(picture, file);
  };
  try {
    CaseInfo& c = ThreadCase();
    const int32_t type = com::Variant(c.CaseTypeID()).ToInt32();
    if (type == ToInt(CaseTypeIDEnum::Invention) || type == ToInt(CaseTypeIDEnum::UtilityModel)) {
      if (const auto address = AbstractImage(c)) result = mc::DownAbstractPic(*address, lngCurWork, ".jpg");
    } else if (type == ToInt(CaseTypeIDEnum::Design)) {
      DesignPicture(lngCurWork, folder, picture, frontPage);
    }
  } catch (...) {
    thumbnail();
    throw;
  }
  thumbnail();
}

}  // namespace brivo::adapters::cprs
