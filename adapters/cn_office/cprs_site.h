#pragma once
// What every step of the CPRS retrieval system shares: the case key in the
// case's URL, the two folders the site's pages and web methods live in, the
// language of its pages and the JSON request headers.

#include <string>
#include <string_view>

#include "engine/adapter_runtime.h"

namespace brivo::adapters::cprs {

inline constexpr std::string_view kClass = "clsCPRSServer";

// The case key "idk" of a case URL ("?id=...&idk=...&t=c"): the text up to
// the next "&"; empty when there is none.
std::string CaseKey(const std::string& url);

// The folder of the site's search pages (Site.URL) and of its case pages
// (Site.PageURL), each up to and including its last "/".
std::string SearchFolder();
std::string PageFolder();

// "&type=CN" for a Chinese case (CountryCode exactly "CN"), else "&type=EN".
std::string Language(const CaseInfo& c);

// Content-Type application/json, with the site's User-Agent when asked.
com::DictionaryRef JsonHeaders(bool withUserAgent = false);

}  // namespace brivo::adapters::cprs
