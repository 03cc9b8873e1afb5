// A database the commands cannot use, as a user meets it: the line names
// the cause (the file, its folder, the server) and the next step.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "host/base_directory.h"
#include "tests/host/program_run.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using hosttest::Outcome;
using hosttest::ProgramResult;
using hosttest::RunInProcess;

struct Account {
  uid_t uid;
  gid_t gid;
};

// An account other than this process's that it may run brivo as: only root
// may; nobody is then the other account.
std::optional<Account> OtherAccount() {
  if (geteuid() != 0) return std::nullopt;
  const passwd* nobody = getpwnam("nobody");
  if (!nobody) return std::nullopt;
  return Account{nobody->pw_uid, nobody->pw_gid};
}

class DatabaseMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    brivo::host::InitBaseDirectory(base);
    // Another account reaches the base as a user's own folder would be.
    fs::permissions(work.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  }
  // Gives base and all in it to account.
  void GiveTo(const Account& account) const {
    ASSERT_EQ(::chown(base.c_str(), account.uid, account.gid), 0);
    for (const auto& entry : fs::recursive_directory_iterator(base))
      ASSERT_EQ(::lchown(entry.path().c_str(), account.uid, account.gid), 0) << entry.path();
  }
  // The program run by the base's owner: the other account when this
  // process is root (which no permission stops), else this account.
  ProgramResult RunAsOwner(const std::vector<std::string>& args) const {
    if (const auto other = OtherAccount()) {
      GiveTo(*other);
      return hosttest::RunProgramAs(other->uid, other->gid, scratch.path(), args);
    }
    return hosttest::RunProgram(scratch.path(), args);
  }

  testsupport::TempDir work, scratch;
  std::string base = work / "base";
};

TEST_F(DatabaseMessages, AFileThatIsNoDatabaseSaysHowToReplaceIt) {
  work.Write("base/Data/Brivo.db", std::string(4096, 'Z'));
  const std::string expected = "the database file " + base +
                               "/Data/Brivo.db is not a database (file is not a database): restore it from a backup, "
                               "or move it aside and run 'brivo init " + base + "' to make a new, empty one";
  for (const std::vector<std::string>& args : {std::vector<std::string>{"cases", "--base", base}, {"init", base}}) {
    const Outcome o = RunInProcess(args);
    EXPECT_EQ(o.code, 1) << args[0];
    EXPECT_NE(o.err.find(expected), std::string::npos) << o.err;
  }
}

// SQLite writes its journal beside the file: a folder the owner made
// read-only stops every change although the file itself may be written.
TEST_F(DatabaseMessages, AReadOnlyFolderOfTheDatabaseIsNamed) {
  fs::permissions(base + "/Data/Brivo.db", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                               fs::perms::others_read);
  fs::permissions(base + "/Data", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const ProgramResult o = RunAsOwner({"case", "add", "--base", base, "--site", "1", "--app", "CN201010123456.7"});
  fs::permissions(base + "/Data", fs::perms::owner_all);
  EXPECT_EQ(o.exitCode, 1) << o.out;
  EXPECT_NE(o.err.find("the folder " + base + "/Data is read-only to this account, and SQLite writes the journal of "
                       "the database file " + base + "/Data/Brivo.db there: give this account write permission on "
                       "the folder"),
            std::string::npos)
      << o.err;
  EXPECT_EQ(o.err.find("the database file " + base + "/Data/Brivo.db is read-only"), std::string::npos) << o.err;
}

// init over a base another account made: the system's reason, not just
// that the file could not be written.
TEST_F(DatabaseMessages, InitOnABaseOfAnotherAccountGivesTheReason) {
  const auto other = OtherAccount();
  if (!other) GTEST_SKIP() << "only root may run brivo as another account";
  const ProgramResult o = hosttest::RunProgramAs(other->uid, other->gid, scratch.path(), {"init", base});
  EXPECT_EQ(o.exitCode, 1) << o.out;
  EXPECT_NE(o.err.find("cannot write " + base + "/Config/Brivo.xml: Permission denied"), std::string::npos) << o.err;
}

// A MariaDB database whose server is not running: host, port and what to
// start or correct, on every command that opens it.
TEST_F(DatabaseMessages, AServerThatDoesNotAnswerIsNamedByHostAndPort) {
  std::string port;
  {
    const testsupport::FixtureServer gone;
    port = gone.HostPort().substr(gone.HostPort().rfind(':') + 1);
  }
  work.Write("base/Config/Brivo.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<Config LangCode=\"zh-CN:简体中文|en-US:English\" LogLevel=\"15\" SysID=\"\" SysVer=\"1.0\">\n"
             "  <database name=\"Default\" class=\"CMySqlDatabase\">\n"
             "    <parameter name=\"serverName\" value=\"127.0.0.1\"/>\n"
             "    <parameter name=\"portNumber\" value=\"" + port + "\"/>\n"
             "    <parameter name=\"databaseName\" value=\"brivo\"/>\n"
             "    <parameter name=\"userName\" value=\"brivo\"/>\n"
             "  </database>\n"
             "</Config>\n");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"cases", "--base", base}, {"init", base}}) {
    const Outcome o = RunInProcess(args);
    EXPECT_EQ(o.code, 1) << args[0];
    EXPECT_NE(o.err.find("the database server 127.0.0.1 port " + port + " (database brivo) does not answer ("),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("): start it, or correct its serverName and portNumber in " + base + "/Config/Brivo.xml"),
              std::string::npos)
        << o.err;
  }
}

}  // namespace
