#pragma once
// The Australian office's application-details page: its bibliographic data
// read into the case by label patterns over the page HTML and by the
// priority and class tables.

#include <cstdint>

namespace brivo::adapters {

// The body of DownBasicInf; result False only when the host stopped the
// case while the page was saved.
void AuDownBasicInf(int32_t lngCurWork, bool& result);

}  // namespace brivo::adapters
