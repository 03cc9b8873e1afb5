#pragma once
// The CPRS case page: the case found by its application or publication
// number (its detail-page query string into the case's URL), the detail
// page fetched, and the basic information read from it with the site's
// city, agency and claims services.

#include <cstdint>

#include "engine/adapter_runtime.h"

namespace brivo::adapters::cprs {

// The columns the detail page gives by its element IDs, then the case's
// type and country from its application number; a missing element leaves
// its column as it was.
void ReadCasePage(const html::Document& page, CaseInfo& c);

// True when the lookup wrote the case's URL.
bool GetIPUrl();
// True when the detail page was fetched.
bool GetBasePage();
// The body of DownBasicInf; result False when the host stopped the case at
// the saved page's report.
void DownBasicInf(int32_t lngCurWork, bool& result);

}  // namespace brivo::adapters::cprs
