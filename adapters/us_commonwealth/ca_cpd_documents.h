#pragma once
// The Canadian patents database's document: one PDF per section row of the
// summary page's sections table, merged with a bookmark per section; for
// the front page only the first section.

#include <cstdint>

namespace brivo::adapters {

// The body of DownDoc for wtDownDoc or wtDownDocFrontPage; result False
// when the host stopped the case at a progress report.
void CaDownDoc(int32_t lngCurWork, bool& result);

}  // namespace brivo::adapters
