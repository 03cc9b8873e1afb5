// A reader that went away (brivo download | head -1, a full disk): the
// command says so in one line, not once itself and once more on its way out.

#include <gtest/gtest.h>

#include <algorithm>

#include "host/base_directory.h"
#include "tests/host/base_sql.h"
#include "tests/host/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(ClosedOutput, OneErrorLine) {
  testsupport::TempDir work, scratch;
  const std::string base = work / "base";
  brivo::host::InitBaseDirectory(base);
  const std::string id = "{0B0B0B0B-0000-4000-8000-000000000090}";
  hosttest::ExecInBase(base, "INSERT INTO CaseInfo (ID, SiteID, PubNO, DownloadStatusID, IsDeleted) VALUES ('" + id +
                             "', '90', 'GB2345678', '0', '0')");
  const struct {
    std::vector<std::string> args;
    int code;
    const char* line;
  } cases[] = {
      {{"download", "--base", base, "--items", "basic", id}, 1, "brivo download: cannot write to standard output"},
      {{"site", "list", "--base", base}, 1, "brivo: cannot write to standard output"},
      {{"cases", "--base", base}, 1, "brivo: cannot write to standard output"},
  };
  for (const auto& c : cases) {
    const auto result = hosttest::RunProgram(scratch.path(), c.args, "", "/dev/full");
    EXPECT_EQ(result.exitCode, c.code) << c.args[0];
    EXPECT_TRUE(result.err.starts_with(c.line)) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
}

}  // namespace

namespace {

// The case was stored and the exit said only "cannot write to standard
// output": its ID was never shown, and a retry was refused as a duplicate.
TEST(ClosedOutput, AChangeMadeIsNamedWhenItsLineCannotBeWritten) {
  testsupport::TempDir work, scratch;
  const std::string base = work / "base";
  brivo::host::InitBaseDirectory(base);
  const auto added = hosttest::RunProgram(
      scratch.path(), {"case", "add", "--base", base, "--site", "30", "--reg", "6123456"}, "", "/dev/full");
  EXPECT_EQ(added.exitCode, 1);
  const std::string id = hosttest::ValueInBase(base, "SELECT ID FROM CaseInfo WHERE RegNO LIKE '%6123456%'");
  ASSERT_FALSE(id.empty()) << added.err;
  EXPECT_EQ(added.err, "brivo case add: case " + id + " was added, but standard output could not take its ID\n");

  const std::string second = "{0B0B0B0B-0000-4000-8000-000000000091}";
  hosttest::ExecInBase(base, "INSERT INTO CaseInfo (ID, SiteID, PubNO, DownloadStatusID, IsDeleted) VALUES ('" +
                                 second + "', '90', 'GB2345679', '0', '0')");
  const auto deleted =
      hosttest::RunProgram(scratch.path(), {"case", "delete", "--base", base, id, second}, "", "/dev/full");
  EXPECT_EQ(deleted.exitCode, 1);
  EXPECT_EQ(deleted.err, "brivo case delete: cases deleted, but standard output could not take their lines: " + id +
                             " " + second + "\n");
  EXPECT_EQ(hosttest::ValueInBase(base, "SELECT COUNT(*) FROM CaseInfo"), "0");
}

}  // namespace
