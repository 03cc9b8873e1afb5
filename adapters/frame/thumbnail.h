#pragma once
// The thumbnail of a picture member: made when the case has none and a
// picture is there, however the member ends (also after a trapped error).

#include <string>

#include "common/file_system.h"

namespace brivo::adapters {

class ThumbnailOnExit {
 public:
  ThumbnailOnExit(korm::clsFileSystem& fs, std::string picture, std::string thumbnail)
      : fs_(fs), picture_(std::move(picture)), thumbnail_(std::move(thumbnail)) {}
  ~ThumbnailOnExit();
  ThumbnailOnExit(const ThumbnailOnExit&) = delete;
  ThumbnailOnExit& operator=(const ThumbnailOnExit&) = delete;

 private:
  korm::clsFileSystem& fs_;
  std::string picture_;
  std::string thumbnail_;
};

}  // namespace brivo::adapters
