#pragma once
// The WIPO documents tab: its published documents (PDF or ZIP) fetched into
// numbered page files with the session spliced into each link, and merged
// into the case's document.

#include <cstdint>

#include "platform/com/dictionary.h"

namespace brivo::adapters::wipo {

// DownDoc for wtDownDoc, or for wtDownDocFrontPage (first document only):
// then frontPageFiles receives the page files fetched (none when the tab
// was not read, empty when the first document is a ZIP).
void DownDocuments(int32_t lngCurWork, bool& result, com::DictionaryRef& frontPageFiles);

}  // namespace brivo::adapters::wipo
