#pragma once
// The patent search system's assistant tools: legal status, family and
// citations, each one tab of the same form POST, read from its table.

#include <cstdint>

namespace brivo::adapters::pss {

void DownLawStatus(int32_t lngCurWork);
void DownFamily(int32_t lngCurWork);
void DownCitations(int32_t lngCurWork);

}  // namespace brivo::adapters::pss
