#pragma once
// The EPO legal status: the INPADOC legal-status page of the case's menu,
// whose events the remote-script servlet gives as table rows.

#include <cstdint>
#include <string>

#include "bll/entities/case_info.h"
#include "platform/html/document.h"

namespace brivo::adapters::epo {

// DownLawStatus's body.
void DownLawStatus(int32_t lngCurWork);

// The legal-status columns from the servlet's rows, put as the table of the
// page's "loadingDiv"; a table of 3 rows or fewer changes nothing.
void ReadLegalEvents(html::Document& legalPage, const std::string& rows, CaseInfo& c);

}  // namespace brivo::adapters::epo
