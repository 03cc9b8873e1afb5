#pragma once
// The Canadian patents database's summary page and the two pages it links:
// the bibliographic columns and the claims, the representative drawing,
// and the administrative status.

#include <cstdint>

namespace brivo::adapters {

// The bodies of DownBasicInf, DownAbstractPic and DownLawStatus.
void CaDownBasicInf(int32_t lngCurWork, bool& result);
void CaDownAbstractPic(int32_t lngCurWork, bool& result);
void CaDownLawStatus(int32_t lngCurWork, bool& result);

}  // namespace brivo::adapters
