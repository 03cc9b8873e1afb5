#pragma once
// SooPAT's documents, offered for designs only: the design's views fetched
// as page images and merged into the document, the first view as the front
// page and as the abstract picture.

#include <cstdint>
#include <functional>

#include "platform/com/dictionary.h"

namespace brivo::adapters::soopat {

// DownDoc with wtDownDoc (every view, then the document) or
// wtDownDocFrontPage (the first view only). firstPages gets the first view
// of each document, and is dropped in first-page mode unless each gave it.
void DownDoc(int32_t lngCurWork, bool& result, com::DictionaryRef& firstPages);

// DownDocFrontPage; downDoc is the class's own DownDoc member.
void DownDocFrontPage(int32_t lngCurWork, com::DictionaryRef& firstPages,
                      const std::function<void(int32_t)>& downDoc);

// DownAbstractPic; downFrontPage is the class's own DownDocFrontPage member.
void DownAbstractPic(int32_t lngCurWork, bool& result, const std::function<void(int32_t)>& downFrontPage);

}  // namespace brivo::adapters::soopat
