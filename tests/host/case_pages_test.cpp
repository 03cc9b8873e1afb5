// brivo cases a page at a time: each page says which one it is of how many
// and the command that shows the next, with the user's own options.

#include <gtest/gtest.h>

#include "host/base_directory.h"
#include "platform/db/connection.h"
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
    std::string footer;
  } cases[] = {
      {{"cases", "--base", base}, "50 of 120 cases (page 1 of 3; next: brivo cases --base '" + base + "' --page 2)\n"},
      {{"cases", "--base", base, "--site", "1", "--page", "2"},
       "50 of 120 cases (page 2 of 3; next: brivo cases --base '" + base + "' --site 1 --page 3)\n"},
      {{"cases", "--page=3", "--base", base}, "20 of 120 cases (page 3 of 3)\n"},
      {{"cases", "--base", base, "--page", "4"}, "0 of 120 cases (page 4 of 3)\n"},
      {{"cases", "--base", base, "--site", "2"}, "0 of 0 cases (page 1 of 1)\n"},
  };
  for (const auto& c : cases) {
    const hosttest::Outcome o = hosttest::RunInProcess(c.args);
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_TRUE(o.out.ends_with(c.footer)) << o.out.substr(o.out.rfind('\n', o.out.size() - 2));
  }
}

}  // namespace
