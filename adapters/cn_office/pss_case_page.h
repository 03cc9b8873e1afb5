#pragma once
// The patent search system's case: its site keys found by a table search,
// its abstract page as the base page, the bibliographic columns read from
// that page and the abstract figure the site names for it.

#include <cstdint>
#include <string>

#include "bll/entities/case_info.h"

namespace brivo::adapters::pss {

// What the base-page step asks for the case: the table search's body for a
// case the driver has GetIPUrl look up (IPNO empty or one type digit), else
// the site keys its URL holds; empty when there is nothing to ask with.
std::string CaseAsk(const CaseInfo& c);

// GetIPUrl: True when the search found the case's keys and URL holds them.
bool LookUpCase();
// GetBasePage: True when g_Doc holds the case's abstract page.
bool FetchAbstractPage();
// DownBasicInf; result False only when the host stopped the case at the saved page.
void ReadBibliography(int32_t lngCurWork, bool& result);
// DownAbstractPic.
void DownFigure(int32_t lngCurWork, bool& result);

}  // namespace brivo::adapters::pss
