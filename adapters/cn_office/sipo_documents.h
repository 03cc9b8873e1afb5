#pragma once
// The documents of a Chinese office case: a design's JPG pages, or the
// published documents of an invention or utility model (TIF pages or one
// PDF each) from the office's page-image server, merged into the document;
// and the front page made of every document's first page.

#include <cstdint>
#include <functional>

namespace brivo::adapters {

// The body of DownDoc. With wtDownDocFrontPage only the first page of each
// document is fetched.
void SipoDownDoc(int32_t lngCurWork, bool& result);

// The body of DownDocFrontPage; downDoc runs the class's DownDoc for the
// first pages that are not fresh in the cache.
void SipoDownDocFrontPage(int32_t lngCurWork, const std::function<void(int32_t)>& downDoc);

}  // namespace brivo::adapters
