/*
 * Makes a design's abstract picture from its first page image, fetching that page through the
 * caller's function when the cache has no valid one, then claims the copy.
 */
#include "adapters/frame/design_picture.h"

#include "adapters/frame/case_objects.h"
#include "adapters/frame/file_claim.h"
#include "platform/fd/file_beside.h"

namespace brivo::adapters {
namespace mc = modCommon;

void PictureFromFirstDesignPage(int32_t lngCurWork, const std::function<void()>& frontPage) {
  const DownloadSettings& settings = ThreadAdapterState().g_DownloadSettings;
  korm::clsFileSystem& fs = ThreadFiles();
  CaseInfo& c = ThreadCase();
  const std::string folder = DownloadFolder();
  if (!fs.FolderExists(folder)) fs.CreateFolder(folder);
  const std::string first = fs.BuildPath(fs.BuildPath(folder, settings.g_strPagesFolder), "000001.jpg");
  // frontPage() returns nothing, so opening the file below is what shows whether the page arrived.
  if (!mc::IsCacheFileValid(first, lngCurWork)) frontPage();
  if (FileOpens(first, FileKind::kImage)) {
    // A copy that failed or does not open leaves the item undone.
    if (plat::CopyFileBeside(first, fs.BuildPath(folder, settings.g_strAbstractPicFile)) == 0)
      ClaimFile(lngCurWork, FileColumn::kPicture);
  } else if (c.DocFStatusID() == "2") {
    // The status is read after frontPage() ran, so a "2" set during that call counts.
    c.SetAPicStatusID("2");
    mc::SetWorkDone(lngCurWork);
  }
}

}  // namespace brivo::adapters
