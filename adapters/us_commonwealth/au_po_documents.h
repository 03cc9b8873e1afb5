#pragma once
// The Australian office's published documents: one PDF per link of the
// case page's document list, merged into the case's document, or left
// as first-page files for the front page.

#include <cstdint>

#include "platform/com/dictionary.h"

namespace brivo::adapters {

// The body of DownDoc for wtDownDoc or wtDownDocFrontPage. The file list
// goes to frontPageFiles only when every link gave a file. False when the host stopped the case at a progress report.
void AuDownDoc(int32_t lngCurWork, bool& result, com::DictionaryRef& frontPageFiles);

}  // namespace brivo::adapters
