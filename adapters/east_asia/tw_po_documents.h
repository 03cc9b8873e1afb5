#pragma once
// The Taiwan office's published documents: the labelled tabs of the detail page,
// each a viewer whose left frame counts the pages, every page one PDF.

#include <cstdint>

#include "adapters/east_asia/tw_po_profile.h"
#include "platform/com/dictionary.h"

namespace brivo::adapters::twpo {

void DownDoc(const Profile& profile, int32_t lngCurWork, bool& result, com::DictionaryRef& frontPageFiles);

}  // namespace brivo::adapters::twpo
