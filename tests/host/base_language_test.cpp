// A command's refusals speak the base's language whether they come before
// or after the base is read: a base whose configuration offers Chinese only
// answered "cases --page 0" in English and "cases --page 5" in Chinese.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>

#include "host/base_directory.h"
#include "tests/host/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/scoped_env.h"

namespace {

using testsupport::ScopedEnv;

TEST(BaseLanguage, EarlyAndLateRefusalsSpeakTheBasesLanguage) {
  testsupport::TempDir work;
  const std::string base = work / "base";
  brivo::host::InitBaseDirectory(base);
  const std::string config = base + "/Config/Brivo.xml";
  const std::string shipped = testsupport::ReadFileBytes(config);
  const struct {
    const char* langCode;  // nullptr: as shipped (zh-CN listed first)
    const char* locale;
    const char* early;  // the refusal of page 0, before the base is read
    const char* late;   // the refusal of page 5, after
  } cases[] = {
      {"zh-CN:简体中文", "C", "选项 --page 从 1 开始计数", "没有第 5 页"},
      {"zh-CN:简体中文", "en_US.UTF-8", "选项 --page 从 1 开始计数", "没有第 5 页"},
      {"en-US:English", "zh_CN.UTF-8", "option --page counts from 1", "there is no page 5"},
      // English, the default, though Chinese is listed first.
      {nullptr, "C", "option --page counts from 1", "there is no page 5"},
      {nullptr, "zh_CN.UTF-8", "选项 --page 从 1 开始计数", "没有第 5 页"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.langCode ? c.langCode : "shipped") + " " + c.locale);
    const std::string text =
        c.langCode ? std::regex_replace(shipped, std::regex("LangCode=\"[^\"]*\""), std::string("LangCode=\"") +
                                                                                       c.langCode + "\"")
                   : shipped;
    std::ofstream(config, std::ios::binary | std::ios::trunc) << text;
    const ScopedEnv locale("LC_ALL", c.locale);
    for (const auto& [page, shown] : {std::pair{"0", c.early}, std::pair{"5", c.late}}) {
      const hosttest::Outcome o = hosttest::RunInProcess({"cases", "--base", base, "--page", page});
      EXPECT_EQ(o.code, 2) << o.out;
      EXPECT_NE(o.err.find(shown), std::string::npos) << o.err;
    }
  }
}

}  // namespace
