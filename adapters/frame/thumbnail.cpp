#include "adapters/frame/thumbnail.h"

#include <exception>

#include "adapters/frame/case_objects.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters {

ThumbnailOnExit::ThumbnailOnExit() {
  const DownloadSettings& settings = ThreadAdapterState().g_DownloadSettings;
  korm::clsFileSystem& fs = ThreadFiles();
  const std::string folder = DownloadFolder();
  picture_ = fs.BuildPath(folder, settings.g_strAbstractPicFile);
  thumbnail_ = fs.BuildPath(folder, settings.g_strThumbnailFile);
}

ThumbnailOnExit::~ThumbnailOnExit() {
  try {
    korm::clsFileSystem& fs = ThreadFiles();
    // A thumbnail found on disk counts as a cached file does.
    if (!modCommon::IsCacheFileValid(thumbnail_, 0) && fs.FileExists(picture_))
      modCommon::GenThumbnailImage(picture_, thumbnail_);
  } catch (const std::exception&) {
    // GenThumbnailImage logs its own failures; a later run makes the thumbnail.
  }
}

}  // namespace brivo::adapters
