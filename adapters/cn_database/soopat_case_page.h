#pragma once
// SooPAT's case pages: the detail page fetched, its bibliographic blocks
// read, and the legal-status page its script names.

#include <cstdint>

namespace brivo::adapters::soopat {

// GetBasePage: the detail page under the site's server root.
bool FetchCasePage();

void DownBasicInf(int32_t lngCurWork, bool& result);
void DownLawStatus(int32_t lngCurWork);

}  // namespace brivo::adapters::soopat
