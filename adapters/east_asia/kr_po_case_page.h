#pragma once
// The Korean office's case: the search request for the application number,
// its "main" frame as the base page, the bibliographic page's number table
// and its blocks by element ID, and the front drawing.

#include <cstdint>
#include <string>

#include "bll/entities/case_info.h"

namespace brivo::adapters::krpo {

inline constexpr const char* kClassName = "clsKR_POServer";

// The case's search body: its URL, which the business rules build.
std::string CaseAddress(const CaseInfo& c);

// Posts the case's search body; topFrame becomes the "top" frame's address
// (empty without one). True when the "main" frame page was fetched.
bool FetchBasePage(std::string& topFrame);

void DownBasicInf(int32_t lngCurWork, bool& result);
void DownAbstractPic(int32_t lngCurWork, bool& result);

// "2" for "10...", "3" for "20...", "4" for "30...", else "99".
std::string CaseTypeOf(const std::string& appNO);

}  // namespace brivo::adapters::krpo
