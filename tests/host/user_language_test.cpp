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
      {"", "zh-CN"},           {"C", "zh-CN"},           {"POSIX", "zh-CN"},     {"C.UTF-8", "zh-CN"},
      {"en_US.UTF-8", "en-US"}, {"en_GB.UTF-8", "en-GB"}, {"en_AU.UTF-8", "en-US"}, {"en", "en-US"},
      {"zh_TW.UTF-8", "zh-CN"}, {"de_DE@euro", "zh-CN"},  {"EN_gb", "en-GB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(brivo::host::LanguageForLocale(configured, c.locale), c.language) << c.locale;
  }
  EXPECT_EQ(brivo::host::LanguageForLocale({}, "en_US"), "");
}

}  // namespace
