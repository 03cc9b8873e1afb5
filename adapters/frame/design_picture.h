#pragma once
// The abstract picture items of the Chinese sites share a step: a
// design's picture is its first page image.

#include <cstdint>
#include <functional>
#include <string>

namespace brivo::adapters {

// A design's picture: the first page image ("000001.jpg" of the pages
// folder), fetched by frontPage() unless fresh in the cache, copied as the
// picture ("1" and done). Without it, a case that has no document
// (DocFStatusID "2") has no picture ("2" and done); else the item stays undone.
void PictureFromFirstDesignPage(int32_t lngCurWork, const std::function<void()>& frontPage);

}  // namespace brivo::adapters
