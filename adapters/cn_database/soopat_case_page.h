#pragma once
// SooPAT's case pages: the detail page fetched, its bibliographic blocks
// read, and the legal-status page its script names.

#include <cstdint>
#include <string>

#include "bll/entities/case_info.h"

namespace brivo::adapters::soopat {

// The detail page's path under the site's server root: the case's URL.
std::string CaseAddress(const CaseInfo& c);

// GetBasePage: the detail page under the site's server root.
bool FetchCasePage();

void DownBasicInf(int32_t lngCurWork, bool& result);
void DownLawStatus(int32_t lngCurWork);

}  // namespace brivo::adapters::soopat
