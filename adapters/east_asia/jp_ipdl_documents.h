#pragma once
// The Japanese office's document: one GIF image per page behind the page
// request of the record's form, merged into the case's document; the front
// page is the first page image.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/com/dictionary.h"

namespace brivo::adapters::jpipdl {

void DownDoc(int32_t lngCurWork, bool& result, const std::string& baseUrl, const com::Dictionary* formFields);

// downDoc(lngCurWork) fetches the first page image when the cache has none.
void DownDocFrontPage(int32_t lngCurWork, const std::function<void(int32_t)>& downDoc);

}  // namespace brivo::adapters::jpipdl
