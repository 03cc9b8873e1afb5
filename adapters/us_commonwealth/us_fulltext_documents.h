#pragma once
// The full document of a US full-text case from the page-image viewer that
// the case page links to: one PDF per page in the pages folder, merged
// into the document file; for the front page, page 1 only.

#include <cstdint>

#include "adapters/us_commonwealth/us_fulltext_site.h"
#include "platform/com/dictionary.h"

namespace brivo::adapters {

// The body of DownDoc. Leaves page 1 in frontPageFiles, or nothing when it
// did not come (the frame's hand-over of first pages). False
// only when the host stopped the case at a page report.
bool UsDownDoc(UsDatabase database, int32_t lngCurWork, const com::Dictionary* headers,
               com::DictionaryRef& frontPageFiles);

}  // namespace brivo::adapters
