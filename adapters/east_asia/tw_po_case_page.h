#pragma once
// The Taiwan office's case: the form search on the application number that
// leads to the detail page, the detail table read by its labels (with the
// case-status table on the Chinese pages), and the abstract picture.

#include <cstdint>
#include <optional>
#include <string>

#include "adapters/east_asia/tw_po_profile.h"
#include "platform/html/document.h"

namespace brivo::adapters::twpo {

// The search chain; baseUrl becomes the detail page's address on success.
bool FetchBasePage(const Profile& profile, std::string& baseUrl);

void DownBasicInf(const Profile& profile, int32_t lngCurWork, bool& result);
void DownAbstractPic(const std::string& baseUrl, int32_t lngCurWork);

// The first table with more rows than the profile's detail bound.
std::optional<html::Node> GetDetailTable(const Profile& profile, const html::Document& doc);
// The first table whose row 0, cell 0 reads the profile's result header exactly.
std::optional<html::Node> GetResultTable(const Profile& profile, const html::Document& doc);

// "2", "3" or "4" by the fourth character of the application number, else "99".
std::string CaseTypeOf(const std::string& appNO);

}  // namespace brivo::adapters::twpo
