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
      {"zh_TW.UTF-8", "zh-CN"}, {"zh_CN.UTF-8", "zh-CN"}, {"de_DE@euro", "en-US"},  {"EN_gb", "en-GB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(brivo::host::LanguageForLocale(configured, c.locale), c.language) << c.locale;
  }
  // Without English among them, the configuration's first language.
  EXPECT_EQ(brivo::host::LanguageForLocale({"zh-CN", "ja-JP"}, "C"), "zh-CN");
  EXPECT_EQ(brivo::host::LanguageForLocale({}, "en_US"), "");
}

}  // namespace
