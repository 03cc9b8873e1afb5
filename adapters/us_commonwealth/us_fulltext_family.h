#pragma once
// The family and the referenced-by list of a US full-text case: a query on
// the database, its result pages walked by their next-list image (within
// the walks' page bound), a single hit's redirect followed.

#include <cstdint>

#include "adapters/us_commonwealth/us_fulltext_site.h"
#include "platform/com/dictionary.h"

namespace brivo::adapters {

// The body of DownPatentFamily: Family from the family ID's query.
void UsDownPatentFamily(UsDatabase database, int32_t lngCurWork, const com::Dictionary* headers);

// DownDownPatentCitedBy of the granted database: CitedBy from the case
// page's "[Referenced By]" link. False when a page of the walk was not
// what the list should be; marks no bit.
bool UsDownCitedBy(int32_t lngCurWork, const com::Dictionary* headers);

}  // namespace brivo::adapters
