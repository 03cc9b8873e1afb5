// The language of the texts follows the user's locale among the configured ones.

#include <gtest/gtest.h>

#include "host/user_language.h"

namespace {

TEST(UserLanguage, LocaleMatchedAgainstTheConfiguredLanguages) {
  const std::vector<std::string> configured = {"zh-CN", "en-US", "en-GB"};
  const struct {
    const char* locale;
    const char* language;
  } cases[] = {
      {"", "en-US"},           {"C", "en-US"},           {"POSIX", "en-US"},     {"C.UTF-8", "en-US"},
      {"en_US.UTF-8", "en-US"}, {"en_GB.UTF-8", "en-GB"}, {"en_AU.UTF-8", "en-US"}, {"en", "en-US"},
      {"zh_TW.UTF-8", "en-US"}, {"zh_CN.UTF-8", "zh-CN"}, {"de_DE@euro", "en-US"},  {"EN_gb", "en-GB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(brivo::host::LanguageForLocale(configured, c.locale), c.language) << c.locale;
  }
  // Without English among them, the configuration's first language.
  EXPECT_EQ(brivo::host::LanguageForLocale({"zh-CN", "ja-JP"}, "C"), "zh-CN");
  EXPECT_EQ(brivo::host::LanguageForLocale({}, "en_US"), "");
  // Traditional Chinese is not written as zh-CN is.
  EXPECT_EQ(brivo::host::LanguageForLocale(configured, "zh_HK.UTF-8"), "en-US");
  EXPECT_EQ(brivo::host::LanguageForLocale(configured, "zh_SG.UTF-8"), "zh-CN");
}

// A --lang value names a language file: its code in any writing, or its
// language written in the same script; nothing else.
TEST(UserLanguage, WantedLanguageMatchesAFileOfItsScript) {
  const std::vector<std::string> files = {"en-US", "zh-CN"};
  const struct {
    const char* wanted;
    const char* file;  // "": none fits
  } cases[] = {
      {"en", "en-US"},     {"EN_us", "en-US"},    {"en-GB", "en-US"},   {"zh", "zh-CN"},   {"zh_CN.UTF-8", "zh-CN"},
      {"zh-Hans", "zh-CN"}, {"zh-SG", "zh-CN"},   {"zh-TW", ""},        {"zh_TW", ""},     {"zh-HK", ""},
      {"zh-Hant", ""},     {"zh-Hant-CN", ""},    {"ZH-tw", ""},        {"de", ""},        {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(brivo::host::MatchLanguage(files, c.wanted), c.file) << c.wanted;
  }
}

}  // namespace
