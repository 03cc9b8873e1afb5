#include "host/user_language.h"

#include <cstdlib>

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

std::string LanguagePart(const std::string& code) { return code.substr(0, code.find('-')); }

// The first configured English, else the first configured language.
std::string Fallback(const std::vector<std::string>& codes) {
  for (const std::string& code : codes)
    if (text::EqualsIgnoreCase(LanguagePart(code), "en")) return code;
  return codes.front();
}

}  // namespace

std::string LanguageForLocale(const std::vector<std::string>& codes, const std::string& locale) {
  if (codes.empty()) return {};
  const std::string wanted = CodeOfLocale(locale);
  if (wanted.empty() || wanted == "C" || wanted == "POSIX") return Fallback(codes);
  for (const std::string& code : codes)
    if (text::EqualsIgnoreCase(code, wanted)) return code;
  for (const std::string& code : codes)
    if (text::EqualsIgnoreCase(LanguagePart(code), LanguagePart(wanted))) return code;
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
