#pragma once
// The abstract picture items of the Chinese sites share two steps: a
// design's picture is its first page image, and a picture in hand gets its
// thumbnail however the item ends.

#include <cstdint>
#include <functional>
#include <string>

namespace brivo::adapters {

// Makes the thumbnail of the case's picture, when it has none, as the
// scope ends (also when an error leaves it).
class ThumbnailAtEnd {
 public:
  ThumbnailAtEnd();
  ~ThumbnailAtEnd();
  ThumbnailAtEnd(const ThumbnailAtEnd&) = delete;
  ThumbnailAtEnd& operator=(const ThumbnailAtEnd&) = delete;

 private:
  std::string picture_;
  std::string thumbnail_;
};

// A design's picture: the first page image ("000001.jpg" of the pages
// folder), fetched by frontPage() unless fresh in the cache, copied as the
// picture ("1" and done). Without it, a case that has no document
// (DocFStatusID "2") has no picture ("2" and done); else the item stays undone.
void PictureFromFirstDesignPage(int32_t lngCurWork, const std::function<void()>& frontPage);

}  // namespace brivo::adapters
