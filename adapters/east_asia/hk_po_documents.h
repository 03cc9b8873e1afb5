#pragma once
// The Hong Kong register's published documents: found by a register search on
// the publication number, one PDF each.

#include <cstdint>

#include "platform/com/dictionary.h"

namespace brivo::adapters::hkpo {

void DownDoc(int32_t lngCurWork, bool& result, com::DictionaryRef& frontPageFiles);

}  // namespace brivo::adapters::hkpo
