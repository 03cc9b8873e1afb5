#include "adapters/cn_office/sipo_picture.h"

#include <optional>
#include <string>

#include "adapters/cn_office/sipo_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/design_picture.h"
#include "adapters/frame/file_claim.h"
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
  const ThumbnailOnExit thumb;

  std::optional<html::Node> table;
  if (sipo::GetBasicTable(table) == sipo::Layout::kBracketed) {
    PictureFromFirstDesignPage(lngCurWork, frontPageItem);
    return;
  }
  const std::string source = fs.BuildPath(folders.download, names.g_strDocFrontPageFile);
  if (!mc::IsCacheFileValid(source, lngCurWork)) frontPageItem();
  if (!fs.FileExists(source)) {
    if (c.DocFStatusID() == "2") {
      c.SetAPicStatusID("2");
      mc::SetWorkDone(lngCurWork);
    }
    return;
  }
  if (!RenderAbstractPicture(mc::ThreadPdf(s), static_cast<int32_t>(SiteEnum::SIPO),
                             static_cast<int32_t>(CaseTypeIDEnum::Invention), source, picture,
                             {"DownAbstractPic", sipo::kClassName})) {
    // The toolkit's error is in the log; the case says why its picture is missing.
    mc::AddErrInfo(lngCurWork, "The picture could not be cut from the front page:" + source);
    return;
  }
  ClaimFile(lngCurWork, FileColumn::kPicture);
}

}  // namespace brivo::adapters
