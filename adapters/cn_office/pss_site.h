#pragma once
// What the pieces of the patent search system adapter (site 2) share: its
// addresses under the site's URL, the site keys kept as the case's URL, the
// text of an answer, and the trims its pages need.

#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/adapter_runtime.h"
#include "adapters/frame/chinese_numbers.h"

namespace brivo::adapters::pss {

inline constexpr std::string_view kClassName = "clsPSSServer";

// The site keys in the order the case URL holds them, with the names of the
// hidden inputs that carry them.
struct SiteKey {
  const char* key;
  const char* input;
};
inline constexpr SiteKey kSiteKeys[] = {{"nrdAn", "nrdAnHidden"}, {"id", "idHidden"},     {"nrdPn", "nrdPnHidden"},
                                        {"appSn", "appSnHidden"}, {"pnSn", "pnSnHidden"}, {"vId", "vIdHidden"}};

// path (from its "/") on the server of Site.URL.
std::string Address(std::string_view path);

// The site keys of the current case's URL; error 91 for an empty URL.
com::DictionaryRef CaseKeys();
// One key's value; empty when the URL lacks it.
std::string KeyOf(const com::Dictionary& keys, const char* key);
// key=value pairs joined by "&", as the case URL keeps them.
std::string KeysText(const com::Dictionary& keys);

// The last answer's text, its content codings undone.
std::string AnswerText();

// text without the given characters (each a UTF-8 sequence) at either end.
std::string TrimAny(std::string_view text, std::initializer_list<std::string_view> characters);

}  // namespace brivo::adapters::pss
