#include "adapters/cn_office/sipo_picture.h"

#include <optional>
#include <string>

#include "adapters/cn_office/sipo_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/thumbnail.h"
#include "engine/adapter_runtime.h"
#include "engine/files/front_page_picture.h"

namespace brivo::adapters {
namespace mc = modCommon;

void SipoDownAbstractPic(int32_t lngCurWork, const std::function<void()>& frontPageItem) {
  AdapterState& s = ThreadAdapterState();
  CaseInfo& c = ThreadCase();
  korm::clsFileSystem& fs = ThreadFiles();
  const DownloadSettings& names = s.g_DownloadSettings;
  const CaseFolders folders = MakeCaseFolders();
  const std::string picture = fs.BuildPath(folders.download, names.g_strAbstractPicFile);
  const std::string thumbnail = fs.BuildPath(folders.download, names.g_strThumbnailFile);
  const ThumbnailOnExit thumb(fs, picture, thumbnail);

  std::optional<html::Node> table;
  const bool design = sipo::GetBasicTable(table) == sipo::Layout::kBracketed;
  const std::string source = design ? fs.BuildPath(folders.pages, "000001.jpg")
                                    : fs.BuildPath(folders.download, names.g_strDocFrontPageFile);
  if (!mc::IsCacheFileValid(source, lngCurWork)) frontPageItem();
  if (!fs.FileExists(source)) {
    if (c.DocFStatusID() == "2") {
      c.SetAPicStatusID("2");
      mc::SetWorkDone(lngCurWork);
    }
    return;
  }
  const bool made = design ? fs.CopyFile(source, picture, true, true) == 0
                           : RenderAbstractPicture(mc::ThreadPdf(s), static_cast<int32_t>(SiteEnum::SIPO),
                                                   static_cast<int32_t>(CaseTypeIDEnum::Invention), source, picture,
                                                   {"DownAbstractPic", sipo::kClassName});
  if (!made) return;
  c.SetAPicStatusID("1");
  mc::SetWorkDone(lngCurWork);
}

}  // namespace brivo::adapters
