#pragma once
// The thumbnail of a picture member: made from the case's abstract picture
// when the case has none yet, however the member ends (also after a
// trapped error).

#include <string>

namespace brivo::adapters {

class ThumbnailOnExit {
 public:
  ThumbnailOnExit();
  ~ThumbnailOnExit();
  ThumbnailOnExit(const ThumbnailOnExit&) = delete;
  ThumbnailOnExit& operator=(const ThumbnailOnExit&) = delete;

 private:
  std::string picture_;
  std::string thumbnail_;
};

}  // namespace brivo::adapters
