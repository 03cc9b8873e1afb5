#include "adapters/frame/design_picture.h"

#include <exception>

#include "adapters/frame/case_objects.h"

namespace brivo::adapters {
namespace mc = modCommon;

ThumbnailAtEnd::ThumbnailAtEnd() {
  const DownloadSettings& settings = ThreadAdapterState().g_DownloadSettings;
  korm::clsFileSystem& fs = ThreadFiles();
  const std::string folder = DownloadFolder();
  picture_ = fs.BuildPath(folder, settings.g_strAbstractPicFile);
  thumbnail_ = fs.BuildPath(folder, settings.g_strThumbnailFile);
}

ThumbnailAtEnd::~ThumbnailAtEnd() {
  try {
    korm::clsFileSystem& fs = ThreadFiles();
    if (!fs.FileExists(thumbnail_) && fs.FileExists(picture_)) mc::GenThumbnailImage(picture_, thumbnail_);
  } catch (const std::exception&) {
    // The picture stays; a later run makes the thumbnail.
  }
}

void PictureFromFirstDesignPage(int32_t lngCurWork, const std::function<void()>& frontPage) {
  const DownloadSettings& settings = ThreadAdapterState().g_DownloadSettings;
  korm::clsFileSystem& fs = ThreadFiles();
  CaseInfo& c = ThreadCase();
  const std::string folder = DownloadFolder();
  if (!fs.FolderExists(folder)) fs.CreateFolder(folder);
  const std::string first = fs.BuildPath(fs.BuildPath(folder, settings.g_strPagesFolder), "000001.jpg");
  if (!mc::IsCacheFileValid(first, lngCurWork)) frontPage();
  if (fs.FileExists(first)) {
    fs.CopyFile(first, fs.BuildPath(folder, settings.g_strAbstractPicFile), true, true);
    c.SetAPicStatusID("1");
    mc::SetWorkDone(lngCurWork);
  } else if (c.DocFStatusID() == "2") {
    c.SetAPicStatusID("2");
    mc::SetWorkDone(lngCurWork);
  }
}

}  // namespace brivo::adapters
