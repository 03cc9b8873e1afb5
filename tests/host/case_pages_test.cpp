// brivo cases a page at a time: each page says which one it is of how many
// and the command that shows the next, with the user's own options.

#include <gtest/gtest.h>

#include <filesystem>

#include "host/base_directory.h"
#include "platform/db/connection.h"
#include "platform/text/utf16.h"
#include "tests/host/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(CasePages, EachPageNamesTheNext) {
  testsupport::TempDir work;
  const std::string base = work / "my base";
  brivo::host::InitBaseDirectory(base);
  // 120 cases of site 1 at 50 a page: three pages.
  db::Connection conn;
  conn.Open("Provider=SQLite;Data Source=" + base + "/Data/Brivo.db");
  for (int i = 0; i < 120; ++i) {
    char id[40];
    std::snprintf(id, sizeof id, "{0B0B0B0B-0000-4000-8000-%012d}", i);
    conn.Execute(std::string("INSERT INTO CaseInfo (ID, SiteID, AppNO, DownloadStatusID, IsDeleted, CreatedBy) "
                             "VALUES ('") +
                 id + "', '1', 'CN" + std::to_string(i) + "', '0', '0', 'brivo')");
  }
  conn.Close();
  const struct {
    std::vector<std::string> args;
    int code;
    std::string footer;  // the end of the output, or of the refusal
  } cases[] = {
      {{"cases", "--base", base}, 0, "50 of 120 cases (page 1 of 3; next: brivo cases --base '" + base + "' --page 2)\n"},
      {{"cases", "--base", base, "--site", "1", "--page", "2"}, 0,
       "50 of 120 cases (page 2 of 3; next: brivo cases --base '" + base + "' --site 1 --page 3)\n"},
      {{"cases", "--page=3", "--base", base}, 0, "20 of 120 cases (page 3 of 3)\n"},
      {{"cases", "--base", base, "--site", "2"}, 0, "0 of 0 cases (page 1 of 1)\n"},
      // A page past the last is no empty page of the list.
      {{"cases", "--base", base, "--page", "4"}, 2,
       "brivo cases: there is no page 4; the last is page 3 (120 cases, 50 a page)\nTry 'brivo cases --help'.\n"},
      {{"cases", "--base", base, "--site", "2", "--page", "2"}, 2, "there is no page 2; the last is page 1 (0 cases, "
                                                                   "50 a page)\nTry 'brivo cases --help'.\n"},
  };
  for (const auto& c : cases) {
    const hosttest::Outcome o = hosttest::RunInProcess(c.args);
    ASSERT_EQ(o.code, c.code) << o.err;
    const std::string& shown = c.code == 0 ? o.out : o.err;
    EXPECT_TRUE(shown.ends_with(c.footer)) << shown;
    if (c.code != 0) {
      EXPECT_TRUE(o.out.empty()) << o.out;
    }
  }
}

// Sites whose cases go by their own number (US granted patents, Google
// Patents) showed rows with no number at all.
TEST(CasePages, EachCaseShowsItsOwnNumber) {
  testsupport::TempDir work;
  const std::string base = work / "base";
  brivo::host::InitBaseDirectory(base);
  const struct {
    const char* id;
    const char* site;
    const char* ipno;
  } rows[] = {
      {"{0B0B0B0B-0000-4000-8000-000000000030}", "30", "D51234"},
      {"{0B0B0B0B-0000-4000-8000-000000000250}", "250", "US7654321B2"},
  };
  db::Connection conn;
  conn.Open("Provider=SQLite;Data Source=" + base + "/Data/Brivo.db");
  for (const auto& r : rows) {
    conn.Execute(std::string("INSERT INTO CaseInfo (ID, SiteID, IPNO, DownloadStatusID, IsDeleted, CreatedBy) VALUES ('") +
                 r.id + "', '" + r.site + "', '" + r.ipno + "', '0', '0', 'brivo')");
  }
  conn.Close();
  const hosttest::Outcome o = hosttest::RunInProcess({"cases", "--base", base});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_NE(o.out.find("IPNO"), std::string::npos) << o.out;
  for (const auto& r : rows) {
    const std::size_t line = o.out.find(r.id);
    ASSERT_NE(line, std::string::npos) << o.out;
    EXPECT_NE(o.out.substr(line, o.out.find('\n', line) - line).find(r.ipno), std::string::npos) << o.out;
  }
}

// A page number whose rows would lie past any offset the statement can say
// (50 a page from page 42949674 on) failed as "Overflow" with an error in
// the log; however large, it is a page past the last, in the run's
// language.
TEST(CasePages, APagePastEveryOffsetIsPastTheLast) {
  testsupport::TempDir work;
  const std::string base = work / "base";
  brivo::host::InitBaseDirectory(base);
  const struct {
    const char* page;
    const char* lang;
    std::string refusal;
  } cases[] = {
      {"42949673", "en", "brivo cases: there is no page 42949673; the last is page 1 (0 cases, 50 a page)\n"},
      {"42949674", "en", "brivo cases: there is no page 42949674; the last is page 1 (0 cases, 50 a page)\n"},
      {"2147483647", "en", "brivo cases: there is no page 2147483647; the last is page 1"},
      {"99999999999999999999", "en",
       "brivo cases: there is no page 99999999999999999999; the last is page 1 (0 cases, 50 a page)\n"},
      {"42949674", "zh", "brivo cases：没有第 42949674 页；最后一页是第 1 页（0 个案件，每页 50 个）\n"},
      {"99999999999999999999", "zh", "brivo cases：没有第 99999999999999999999 页"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + c.lang);
    const hosttest::Outcome o = hosttest::RunInProcess({"cases", "--base", base, "--lang", c.lang, "--page", c.page});
    EXPECT_EQ(o.code, 2) << o.err;
    EXPECT_EQ(o.err.rfind(c.refusal, 0), 0u) << o.err;
    EXPECT_TRUE(o.out.empty()) << o.out;
  }
  // The log is UTF-16LE text.
  const auto units = text::ToUtf16LeBytes("Overflow");
  const std::string overflow(units.begin(), units.end());
  for (const auto& entry : std::filesystem::directory_iterator(base + "/LogFile")) {
    EXPECT_EQ(testsupport::ReadFileBytes(entry.path().string()).find(overflow), std::string::npos) << entry.path();
  }
}

}  // namespace
