// One language per run: the host's own words (progress, summary, states,
// listings) speak the language the engine's texts speak, chosen by the
// locale or by --lang in the forms users type.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "host/base_directory.h"
#include "host/user_language.h"
#include "platform/db/connection.h"
#include "tests/host/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

using hosttest::Outcome;
using hosttest::RunInProcess;

// Sets LC_ALL for a scope; the previous value comes back.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* locale) {
    if (const char* now = std::getenv("LC_ALL")) saved_ = now;
    ::setenv("LC_ALL", locale, 1);
  }
  ~ScopedLocale() {
    if (saved_) {
      ::setenv("LC_ALL", saved_->c_str(), 1);
    } else {
      ::unsetenv("LC_ALL");
    }
  }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  std::optional<std::string> saved_;
};

TEST(RunLanguage, LangTakesTheFormsUsersType) {
  const std::vector<std::string> files = {"en-US", "zh-CN"};
  const struct {
    const char* typed;
    const char* code;  // empty: refused
  } cases[] = {
      {"zh_CN", "zh-CN"}, {"zh", "zh-CN"},    {"zh-CN", "zh-CN"},       {"ZH-cn", "zh-CN"}, {"zh_CN.UTF-8", "zh-CN"},
      {"en", "en-US"},    {"en-US", "en-US"}, {"en_us", "en-US"},       {"EN", "en-US"},    {"en_GB", "en-US"},
      {"fr", ""},         {"", ""},           {"fr_FR.UTF-8", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(brivo::host::MatchLanguage(files, c.typed), c.code) << c.typed;
}

class RunLanguageOfABase : public ::testing::Test {
 protected:
  void SetUp() override {
    brivo::host::InitBaseDirectory(base);
    // A case of a site without adapter ends in error: a summary with every label.
    db::Connection conn;
    conn.Open("Provider=SQLite;Data Source=" + base + "/Data/Brivo.db");
    conn.Execute("INSERT INTO CaseInfo (ID, SiteID, PubNO, DownloadStatusID, IsDeleted, CreatedBy) VALUES ('" + id +
                 "', '90', 'GB2345678', '0', '0', 'brivo')");
    conn.Close();
  }
  testsupport::TempDir work;
  std::string base = work / "base";
  std::string id = "{0B0B0B0B-0000-4000-8000-000000000090}";
};

TEST_F(RunLanguageOfABase, LangIsRefusedNamingTheAvailableOnes) {
  const Outcome o = RunInProcess({"download", "--base", base, "--all", "--lang", "fr"});
  EXPECT_EQ(o.code, 2);
  EXPECT_NE(o.err.find("no language file for 'fr'"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("(available: en-US, zh-CN)"), std::string::npos) << o.err;
  for (const char* command : {"download", "list"}) {
    const Outcome help = RunInProcess({command, "--base", base, "--help"});
    EXPECT_NE(help.out.find("en-US, zh-CN"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("zh_CN, zh, en"), std::string::npos) << help.out;
  }
}

// Every label of the run in the run's language, none of the other's.
TEST_F(RunLanguageOfABase, ARunSpeaksOneLanguage) {
  const std::vector<std::string> english = {"Downloading 1 case...", "Summary:", "  site 90  Error",
                                            "    error: ", "    files: none"};
  const std::vector<std::string> chinese = {"正在下载 1 个案件……", "摘要：", "  网站 90  错误", "    错误：",
                                            "    文件：无"};
  const struct {
    const char* locale;
    std::vector<std::string> lang;  // the --lang option, if any
    const std::vector<std::string>& shown;
    const std::vector<std::string>& absent;
  } cases[] = {
      {"zh_CN.UTF-8", {}, chinese, english},
      {"C", {}, english, chinese},
      {"C", {"--lang", "zh"}, chinese, english},
      {"zh_CN.UTF-8", {"--lang", "en"}, english, chinese},
      {"zh_CN.UTF-8", {"--lang=en_US"}, english, chinese},
  };
  for (const auto& c : cases) {
    const ScopedLocale locale(c.locale);
    std::vector<std::string> args = {"download", "--base", base, "--items", "basic", id};
    args.insert(args.end(), c.lang.begin(), c.lang.end());
    const Outcome o = RunInProcess(args);
    EXPECT_EQ(o.code, 1) << o.out << o.err;
    for (const std::string& label : c.shown) EXPECT_NE(o.out.find(label), std::string::npos) << label << "\n" << o.out;
    for (const std::string& label : c.absent) EXPECT_EQ(o.out.find(label), std::string::npos) << label << "\n" << o.out;
    const bool inChinese = &c.shown == &chinese;
    EXPECT_NE(o.err.find(inChinese ? "有案件以错误结束" : "a case ended in error"), std::string::npos) << o.err;
  }
}

TEST_F(RunLanguageOfABase, ListingsSpeakTheLocalesLanguage) {
  const struct {
    const char* locale;
    std::vector<std::string> args;
    std::vector<std::string> shown;
    std::vector<std::string> absent;
  } cases[] = {
      {"zh_CN.UTF-8", {"cases"}, {"网站", "状态", "等待", "第 1 页，共 1 页"}, {"SITE", "STATUS", "Waiting", "page"}},
      {"C", {"cases"}, {"SITE", "STATUS", "Waiting", "1 of 1 cases (page 1 of 1)"}, {"网站", "等待"}},
      {"zh_CN.UTF-8", {"site", "list"}, {"网站", "名称"}, {"SITE", "NAME"}},
      {"zh_CN.UTF-8", {"init"}, {"基础目录已就绪"}, {"Base directory ready"}},
      {"zh_CN.UTF-8", {"cases", "--page", "x"}, {"用法见“brivo cases --help”"}, {"Try 'brivo"}},
  };
  for (const auto& c : cases) {
    const ScopedLocale locale(c.locale);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--base", base});
    const Outcome o = RunInProcess(args);
    const std::string all = o.out + o.err;
    for (const std::string& text : c.shown) EXPECT_NE(all.find(text), std::string::npos) << text << "\n" << all;
    for (const std::string& text : c.absent) EXPECT_EQ(all.find(text), std::string::npos) << text << "\n" << all;
  }
}

// A base directory made by an earlier version has language files without
// the host's words: the built-in copy of the same language answers.
TEST_F(RunLanguageOfABase, AnOlderLanguageFileFallsBackToTheBuiltInOne) {
  work.Write("base/Resources/Languagezh-CN.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Language>\n"
             "  <string id=\"Host_Summary\" value=\"总结：\"/>\n</Language>\n");
  const ScopedLocale locale("zh_CN.UTF-8");
  const Outcome o = RunInProcess({"download", "--base", base, "--items", "basic", id});
  EXPECT_NE(o.out.find("总结："), std::string::npos) << "the base's own file comes first\n" << o.out;
  EXPECT_NE(o.out.find("网站 90  错误"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("Host_"), std::string::npos) << o.out;
}

}  // namespace
