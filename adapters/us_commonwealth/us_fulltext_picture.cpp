#include "adapters/us_commonwealth/us_fulltext_picture.h"

#include "adapters/frame/thumbnail.h"
#include "adapters/frame/case_objects.h"
#include "engine/adapter_runtime.h"
#include "engine/files/front_page_picture.h"

namespace brivo::adapters {
namespace mc = modCommon;

void UsDownAbstractPic(UsDatabase database, int32_t lngCurWork, const std::function<void()>& frontPageItem) {
  AdapterState& s = ThreadAdapterState();
  if (!s.g_CaseInfo || !s.g_Common) com::Raise(com::kErrObjectNotSet, "g_CaseInfo");
  CaseInfo& c = ThreadCase();
  korm::clsFileSystem& fs = ThreadFiles();
  const DownloadSettings& names = s.g_DownloadSettings;
  korm::dal::ClassMapRef cm;
  const std::string folder = mc::GetIPFolder(cm, "", c, true) + names.g_strDownFolder;
  const std::string picture = fs.BuildPath(folder, names.g_strAbstractPicFile);
  const std::string frontPage = fs.BuildPath(folder, names.g_strDocFrontPageFile);
  const std::string firstPage = fs.BuildPath(fs.BuildPath(folder, names.g_strPagesFolder), "000001.pdf");
  const std::string thumbnail = fs.BuildPath(folder, names.g_strThumbnailFile);
  const ThumbnailOnExit thumb(fs, picture, thumbnail);

  if (!mc::IsCacheFileValid(frontPage, lngCurWork)) frontPageItem();
  const std::string source = fs.FileExists(frontPage) ? frontPage : fs.FileExists(firstPage) ? firstPage : "";
  if (source.empty()) {
    if (c.DocFStatusID() == "2") {
      c.SetAPicStatusID("2");
      mc::SetWorkDone(lngCurWork);
    }
    return;
  }
  if (!fs.FolderExists(folder)) fs.CreateFolder(folder);
  if (RenderAbstractPicture(mc::ThreadPdf(s), UsSiteOf(database).site, 0, source, picture,
                            {"DownAbstractPic", UsSiteOf(database).className})) {
    c.SetAPicStatusID("1");
    mc::SetWorkDone(lngCurWork);
  }
}

}  // namespace brivo::adapters
