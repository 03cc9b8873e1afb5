#pragma once
// The CPRS legal status (the status page's tables) and family (the family
// page's search values and the site's family service).

#include <cstdint>

namespace brivo::adapters::cprs {

void DownLawStatus(int32_t lngCurWork);
void DownPatentFamily(int32_t lngCurWork);

}  // namespace brivo::adapters::cprs
