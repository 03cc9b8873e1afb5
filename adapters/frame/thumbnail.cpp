#include "adapters/frame/thumbnail.h"

#include "engine/adapter_runtime.h"

namespace brivo::adapters {

ThumbnailOnExit::~ThumbnailOnExit() {
  try {
    if (!fs_.FileExists(thumbnail_) && fs_.FileExists(picture_)) modCommon::GenThumbnailImage(picture_, thumbnail_);
  } catch (const com::ComError&) {
    // GenThumbnailImage logs its own failures.
  }
}

}  // namespace brivo::adapters
