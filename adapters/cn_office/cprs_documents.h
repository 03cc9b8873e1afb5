#pragma once
// The CPRS documents: up to two PDF documents of an invention or utility
// model, or the page images of a design, fetched page by page into the
// pages folder and put together into the document; the front page from the
// first page of each document.

#include <cstdint>
#include <functional>

#include "platform/com/dictionary.h"

namespace brivo::adapters::cprs {

// The body of DownDoc for wtDownDoc, or for wtDownDocFrontPage (first pages
// only). firstPages receives the first page of each document (file ->
// bookmark title), only once every document gave its own. Result False when the host stopped the case at a
// progress report.
void DownDoc(int32_t lngCurWork, bool& result, com::DictionaryRef& firstPages);

// The body of DownDocFrontPage; downDoc runs the class's DownDoc.
void DownDocFrontPage(int32_t lngCurWork, com::DictionaryRef& firstPages,
                      const std::function<void(int32_t)>& downDoc);

}  // namespace brivo::adapters::cprs
