#pragma once
// The Hong Kong patents register: its host (a setting, the real host by
// default), the record page behind the "main" frame, the record table read
// by its bilingual labels, the status row, and the table that carries the
// publication-number label on search-result pages.

#include <cstdint>
#include <optional>
#include <string>

#include "bll/entities/case_info.h"
#include "platform/html/document.h"

namespace brivo::adapters::hkpo {

inline constexpr const char* kClassName = "clsHK_POServer";

// The register's search page, and the address its published documents start with.
std::string SearchPage();
std::string DocumentPdfPrefix();

// The case's register page: its URL, stored from a result list.
std::string CaseAddress(const CaseInfo& c);

// The case's register page, then its "main" frame; True when both came.
bool FetchBasePage();

void DownBasicInf(int32_t lngCurWork, bool& result);
void DownLawStatus(int32_t lngCurWork);

// The first table of the document that carries the publication-number
// label (labels compared untrimmed); none without one.
std::optional<html::Node> GetPubNoTable(const html::Document& doc);

}  // namespace brivo::adapters::hkpo
