/*
 * Picks one code from a list by comparing it with a locale or a user's wording. CodeOfLocale
 * brings the wanted name to dashed form; MatchLanguage and LanguageForLocale then look for the
 * whole code and after that for the same language in the same script. With no match the first
 * returns an empty string, the second falls back to English or the first code. UserLanguage feeds
 * the second with the context's codes and the environment's locale. Where several codes would fit,
 * the earliest in the list wins.
 */
#include "host/user_language.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/text/utf16.h"

namespace brivo::host {
namespace {

// "en_GB.UTF-8@euro" -> "en-GB"
std::string CodeOfLocale(const std::string& locale) {
  std::string code = locale.substr(0, locale.find_first_of(".@"));
  for (char& c : code)
    if (c == '_') c = '-';
  return code;
}

constexpr std::string_view kPrefix = "Language";
constexpr std::string_view kSuffix = ".xml";

std::string LanguagePart(const std::string& code) { return code.substr(0, code.find('-')); }

// The script a code names ("zh-Hant", "sr-Latn") or its region implies for
// Chinese ("zh-TW", "zh-HK" and "zh-MO" are written in traditional
// characters); empty for a language written one way.
std::string ScriptOf(const std::string& code) {
  std::string region;
  // from stands on the dash before each part, so the language itself is never taken for a region.
  for (std::size_t from = code.find('-'); from != std::string::npos;) {
    const std::size_t to = code.find('-', from + 1);
    const std::string part = code.substr(from + 1, to == std::string::npos ? std::string::npos : to - from - 1);
    // A script outranks a region wherever it stands: "zh-Hant-CN" gives "hant", though its region
    // alone would give "hans".
    if (part.size() == 4) return text::FoldCase(part);
    if (part.size() == 2) region = text::FoldCase(part);
    from = to;
  }
  if (!text::EqualsIgnoreCase(LanguagePart(code), "zh")) return {};
  return region == "tw" || region == "hk" || region == "mo" ? "hant" : "hans";
}

// Another code of the same language stands in for a wanted one only when
// both are written in one script: Traditional Chinese is not zh-CN's.
bool SameLanguage(const std::string& known, const std::string& wanted) {
  return text::EqualsIgnoreCase(LanguagePart(known), LanguagePart(wanted)) && ScriptOf(known) == ScriptOf(wanted);
}

// The first configured English, else the first configured language.
std::string Fallback(const std::vector<std::string>& codes) {
  for (const std::string& code : codes)
    if (text::EqualsIgnoreCase(LanguagePart(code), "en")) return code;
  // Needs a non-empty list; LanguageForLocale returns before calling this when there is none.
  return codes.front();
}

}  // namespace

std::string MatchLanguage(const std::vector<std::string>& codes, const std::string& wanted) {
  const std::string code = CodeOfLocale(wanted);
  if (code.empty()) return {};
  // The whole list is searched for the exact code first: with "en-GB" and "en-US" listed, "en_US"
  // must not stop at "en-GB".
  for (const std::string& known : codes)
    if (text::EqualsIgnoreCase(known, code)) return known;
  for (const std::string& known : codes)
    if (SameLanguage(known, code)) return known;
  return {};
}

std::vector<std::string> AvailableLanguages(const std::string& base) {
  if (base.empty()) return {"en-US", "zh-CN"};
  std::vector<std::string> codes;
  std::error_code ec;
  // The error_code forms do not throw: a missing Resources directory gives an empty list.
  for (std::filesystem::directory_iterator it(std::filesystem::path(base) / "Resources", ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The name must be longer than prefix and suffix together, so "Language.xml", which holds no
    // code, is passed over.
    if (name.size() > kPrefix.size() + kSuffix.size() && name.starts_with(kPrefix) && name.ends_with(kSuffix) &&
        it->is_regular_file(ec)) {
      codes.push_back(name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size()));
    }
  }
  // Directory order is unspecified; sorting makes the result repeatable.
  std::sort(codes.begin(), codes.end());
  return codes;
}

std::string LanguageForLocale(const std::vector<std::string>& codes, const std::string& locale) {
  if (codes.empty()) return {};
  const std::string wanted = CodeOfLocale(locale);
  // "C.UTF-8" arrives here as "C", its encoding already cut off.
  if (wanted.empty() || wanted == "C" || wanted == "POSIX") return Fallback(codes);
  for (const std::string& code : codes)
    if (text::EqualsIgnoreCase(code, wanted)) return code;
  for (const std::string& code : codes)
    if (SameLanguage(code, wanted)) return code;
  return Fallback(codes);
}

std::string EnvironmentLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* value = std::getenv(name); value && *value) return value;
  }
  return {};
}

std::string UserLanguage(korm::clsCommonMain& common) {
  std::vector<std::string> codes;
  if (const com::DictionaryRef& dic = common.g_AllLangCodeDic()) {
    for (const auto& entry : *dic) codes.push_back(entry.key.ToString());
  }
  if (codes.empty()) return common.g_DefaultLangCode;
  return LanguageForLocale(codes, EnvironmentLocale());
}

}  // namespace brivo::host
