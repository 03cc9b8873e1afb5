#pragma once
// The WIPO case page: its fetch on the PCT or national bibliography tab with
// the session cookie and the captcha test, the bibliographic columns of both
// layouts, the abstract picture's link, and the dates as the site writes them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/adapter_runtime.h"

namespace brivo::adapters::wipo {

inline constexpr std::string_view kClassName = "clsWIPOServer";

// The case page on the bibliography tab of its layout; empty for a case
// without a URL (its cases come from result lists).
std::string CaseAddress(const CaseInfo& c);

// The base page into g_Doc. renewSession becomes True when the page is the
// captcha form. False when the fetch failed.
bool FetchCasePage(const com::Dictionary* headers, bool& renewSession);

// The columns of DownBasicInf from g_Doc; result False only when the host
// stopped the case at the saved page.
void ReadBibliography(int32_t lngCurWork, bool& result);

// DownAbstractPic: the picture link of the abstract row.
void DownPicture(int32_t lngCurWork, bool& result);

// A case page of the PCT layout: its IPNO begins with "WO".
bool IsPctCase(const CaseInfo& c);

// The date as the site writes it ("21.01.2010", day first) as "yyyy-mm-dd";
// other texts as the date reading takes them, or unchanged.
std::string DateForm(std::string_view text);

// The first descendant table of element whose row 0, cell 0 reads "ipc:".
std::optional<html::Node> GetIpcTable(const html::Node& element);

}  // namespace brivo::adapters::wipo
