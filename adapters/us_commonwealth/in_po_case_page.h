#pragma once
// The Indian office's case page: finding it (the granted patent's report
// page, else the published application's page) and reading its
// bibliographic columns from either layout.

#include <optional>
#include <string>

#include "bll/entities/case_info.h"

#include "platform/html/document.h"

namespace brivo::adapters::inpo {

// What the case page is asked by: the application number.
std::string CaseAddress(const CaseInfo& c);

// GetBasePage: True when a case page was fetched; its address goes into
// the case's URL.
bool FetchCasePage();

// DownBasicInf's reading of the page document into the current case, by
// the layout its URL names.
void ReadCasePage(const html::Document& doc);

}  // namespace brivo::adapters::inpo
