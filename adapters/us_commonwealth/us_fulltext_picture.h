#pragma once
// The abstract picture of a US full-text case: cut out of the front page
// (or the first page file) below its top 385 points, then its thumbnail.

#include <cstdint>
#include <functional>

#include "adapters/us_commonwealth/us_fulltext_site.h"

namespace brivo::adapters {

// The body of DownAbstractPic; frontPageItem runs the class's own
// DownDocFrontPage when the front page is not fresh in the cache.
void UsDownAbstractPic(UsDatabase database, int32_t lngCurWork, const std::function<void()>& frontPageItem);

}  // namespace brivo::adapters
