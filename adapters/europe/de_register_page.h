#pragma once
// The German register's case page: the master-data table into the case's
// columns, the law-status table (also read from the register record the
// document search finds), and the links of the published documents.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/adapter_runtime.h"

namespace brivo::adapters::de {

// The case type of a "type of IP right" text: 2 patent, 3 utility model, else 99.
int32_t GetCaseTypeID(std::string_view text);

// The bodies of the register's DownBasicInf and DownLawStatus.
void RegisterDownBasicInf(int32_t lngCurWork, bool& result);
void RegisterDownLawStatus(int32_t lngCurWork);

// The law-status table of a register page (element "form", its second
// table) into the case; the item is done, with or without a table.
void ReadLawStatusTable(const html::Document& page, int32_t lngCurWork);

// The links of the "published de documents" row of the master-data table,
// in page order; none when the page has no such row. Error 91 without the
// master-data table.
std::optional<std::vector<html::Node>> PublishedDocumentLinks(const html::Document& page);

}  // namespace brivo::adapters::de
