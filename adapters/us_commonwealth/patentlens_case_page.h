#pragma once
// The PatentLens case page: its address, the page text with its redirect
// script turned off, and the bibliographic data of its definition lists.

#include <optional>
#include <string>

#include "bll/entities/case_info.h"
#include "common/common_main.h"
#include "platform/html/document.h"

namespace brivo::adapters::patentlens {

// The front page of a case stored from a result list; empty for a case
// without one.
std::string FrontPageAddress(const std::string& caseUrl);
std::string CaseAddress(const CaseInfo& c);

// The page with its script's move to another path turned off.
std::string WithoutRedirect(std::string page);

// The descriptions that follow term, trimmed and joined by separator.
std::string GetDDText(korm::clsCommonMain& common, const std::optional<html::Node>& term,
                      const std::string& separator);
// List items as lines, each after its number and "." when it has one.
std::string GetLIText(const html::NodeList* items);

// The page's own publication number, its heading ("US 7654321 B2").
void ReadHeading(const html::Document& page, CaseInfo& c);

// Every term of the page's definition lists that names a column.
void ReadDefinitions(korm::clsCommonMain& common, const html::Document& page, CaseInfo& c);

}  // namespace brivo::adapters::patentlens
