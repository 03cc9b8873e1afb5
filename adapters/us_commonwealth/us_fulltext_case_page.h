#pragma once
// The case page of the two US full-text databases: fetching it (the granted
// database builds the number query from a short IPNO first) and reading its
// bibliographic data, claims, attorney, priority and document lists.

#include <cstdint>
#include <string>

#include "adapters/us_commonwealth/us_fulltext_site.h"
#include "bll/entities/case_info.h"
#include "platform/com/dictionary.h"

namespace brivo::adapters {

// The case page's address: a granted case with its own number (IPNO) asks
// for that number, any other case goes to its URL.
std::string UsCaseAddress(UsDatabase database, const CaseInfo& c);

// GetBasePage: True when the case page was fetched. Errors are logged.
bool UsGetBasePage(UsDatabase database, const com::Dictionary* headers);

// The body of DownBasicInf over g_Doc; False only when the host stopped
// the case while the page was saved.
bool UsDownBasicInf(UsDatabase database, int32_t lngCurWork);

}  // namespace brivo::adapters
