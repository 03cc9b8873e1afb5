// A database the commands cannot use, as a user meets it: the line names
// the cause (the file, its folder, the server) and the next step.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/base_directory.h"
#include "tests/host/base_sql.h"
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

// A file that is no database, or a database cut short (a copy that ended
// early, a disk that filled as it was written): cases and init say how to
// get a working one.
TEST_F(DatabaseMessages, AFileThatIsNoDatabaseSaysHowToReplaceIt) {
  const std::string file = base + "/Data/Brivo.db";
  const std::string advice =
      ": restore it from a backup, or move it aside and run 'brivo init " + base + "' to make a new, empty one";
  const struct {
    const char* name;
    std::function<void()> spoil;
    std::string said;
  } rows[] = {
      {"garbage", [&] { work.Write("base/Data/Brivo.db", std::string(4096, 'Z')); },
       "the database file " + file + " is not a database (file is not a database)" + advice},
      {"cut short", [&] { fs::resize_file(file, 4096); },
       "the database file " + file + " is damaged (database disk image is malformed)" + advice},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(base);
    brivo::host::InitBaseDirectory(base);
    // Several cases, so that the file's pages reach past the cut.
    for (const char* number : {"2010201234", "2010201235", "2010201236"}) {
      const Outcome added = RunInProcess({"case", "add", "--base", base, "--site", "80", "--app", number});
      ASSERT_EQ(added.code, 0) << added.err;
    }
    hosttest::ExecInBase(base, "PRAGMA wal_checkpoint(TRUNCATE)");
    row.spoil();
    for (const std::vector<std::string>& args : {std::vector<std::string>{"cases", "--base", base}, {"init", base}}) {
      const Outcome o = RunInProcess(args);
      EXPECT_EQ(o.code, 1) << args[0] << o.out;
      EXPECT_NE(o.err.find(row.said), std::string::npos) << args[0] << ": " << o.err;
    }
  }
}

// SQLite runs out of memory as a command reads the base: the command says
// so in the run's language, and nothing about the file, which is whole.
TEST_F(DatabaseMessages, ADatabaseThatRanOutOfMemoryIsNoDamage) {
  const struct {
    const char* lang;
    std::string said;
  } rows[] = {
      {"en-US", "brivo cases: Out of memory\n"},
      {"zh-CN", "brivo cases\xef\xbc\x9a\xe5\x86\x85\xe5\xad\x98\xe4\xb8\x8d\xe8\xb6\xb3\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.lang);
    Outcome o;
    {
      // SQLite's heap may grow no further than it is.
      const sqlite3_int64 before = sqlite3_hard_heap_limit64(sqlite3_memory_used() + 1);
      o = RunInProcess({"cases", "--base", base, "--lang", row.lang});
      sqlite3_hard_heap_limit64(before);
    }
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_EQ(o.err, row.said);
    const Outcome again = RunInProcess({"cases", "--base", base});
    EXPECT_EQ(again.code, 0) << again.err;
  }
}

// SQLite writes its journal beside the file: a read-only folder stops every
// change, and the line names what this account may not write.
TEST_F(DatabaseMessages, AReadOnlyFolderOfTheDatabaseIsNamed) {
  const auto other = OtherAccount();
  const fs::perms shared = fs::perms::group_all | fs::perms::others_all;
  const struct {
    bool owner;         // the base's owner runs brivo, else another account
    bool shareMetadata;  // the owner let others write the metadata database and its folder
    std::string shown;
    std::string absent;
  } cases[] = {
      // The owner's file may be written: the folder is the cause.
      {true, false,
       "the folder " + base + "/Data is read-only to this account, and SQLite writes the journal of the database "
       "file " + base + "/Data/Brivo.db there: give this account write permission on the folder",
       "the database file " + base + "/Data/Brivo.db is read-only"},
      // Another account may write neither (nor, first, the metadata's).
      {false, false,
       "the database file " + base + "/Resources/Brivo.dll cannot be written (attempt to write a readonly database): "
       "give this account write permission on it and on its folder " + base + "/Resources",
       "damaged"},
      {false, true,
       "the database file " + base + "/Data/Brivo.db cannot be written (attempt to write a readonly database): give "
       "this account write permission on it and on its folder " + base + "/Data",
       "is read-only to this account"},
  };
  for (const auto& c : cases) {
    if (!c.owner && !other) continue;  // only root may run brivo as another account
    fs::permissions(base + "/Data/Brivo.db", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                                 fs::perms::others_read);
    fs::permissions(base + "/Data", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    if (!c.owner) {
      // The owner shared the base for reading (its configuration too).
      GiveTo({geteuid(), getegid()});
      fs::permissions(base + "/Config", fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                                            fs::perms::others_exec, fs::perm_options::add);
      fs::permissions(base + "/Config/Brivo.xml", fs::perms::group_read | fs::perms::others_read,
                      fs::perm_options::add);
      const fs::perms metadata = c.shareMetadata ? shared : fs::perms::group_write | fs::perms::others_write;
      for (const char* path : {"/Resources", "/Resources/Brivo.dll"}) {
        fs::permissions(base + path, metadata, c.shareMetadata ? fs::perm_options::add : fs::perm_options::remove);
      }
    }
    const std::vector<std::string> args = {"case", "add", "--base", base, "--site", "1", "--app", "CN201010123456.7"};
    const ProgramResult o =
        c.owner ? RunAsOwner(args) : hosttest::RunProgramAs(other->uid, other->gid, scratch.path(), args);
    fs::permissions(base + "/Data", fs::perms::owner_all);
    EXPECT_EQ(o.exitCode, 1) << o.out;
    EXPECT_NE(o.err.find(c.shown), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find(c.absent), std::string::npos) << o.err;
  }
}

// SQLite made its files beside a read-only database with the database's
// mode: given back its write bit as the line advised, the database is still
// refused by them, and the line names them until they too may be written.
TEST_F(DatabaseMessages, ReadOnlyFilesBesideTheDatabaseAreNamed) {
  if (!OtherAccount()) GTEST_SKIP() << "only root may run brivo as another account";
  const std::string db = base + "/Data/Brivo.db";
  const auto add = [&](const char* number) {
    return RunAsOwner({"case", "add", "--base", base, "--site", "1", "--app", number});
  };
  ASSERT_EQ(add("CN201010123456.7").exitCode, 0);
  fs::permissions(db, fs::perms::owner_read);
  const ProgramResult readOnly = add("CN201010123457.7");
  EXPECT_EQ(readOnly.exitCode, 1);
  EXPECT_NE(readOnly.err.find("these files are read-only to this account: " + db), std::string::npos) << readOnly.err;
  ASSERT_TRUE(fs::exists(db + "-shm"));
  fs::permissions(db, fs::perms::owner_write, fs::perm_options::add);
  const ProgramResult beside = add("CN201010123457.7");
  EXPECT_EQ(beside.exitCode, 1);
  EXPECT_NE(beside.err.find("the database file " + db + " cannot be written"), std::string::npos) << beside.err;
  EXPECT_NE(beside.err.find("read-only to this account: " + db + "-shm"), std::string::npos) << beside.err;
  EXPECT_EQ(beside.err.find(": " + db + ","), std::string::npos) << beside.err;
  for (const char* suffix : {"-wal", "-shm"}) {
    std::error_code ec;
    fs::permissions(db + suffix, fs::perms::owner_write, fs::perm_options::add, ec);
  }
  EXPECT_EQ(add("CN201010123457.7").exitCode, 0);
}

// cases, site list, site show and setting show only read: a Data/ folder
// this account may not write, where SQLite cannot make its log, still
// shows what they show; a change is refused naming the folder.
TEST_F(DatabaseMessages, CasesReadsAReadOnlyDataFolder) {
  if (!OtherAccount()) GTEST_SKIP() << "only root may run brivo as another account";
  const Outcome added = RunInProcess({"case", "add", "--base", base, "--site", "1", "--app", "CN201010123456.7"});
  ASSERT_EQ(added.code, 0) << added.err;
  const std::string id = added.out.substr(0, added.out.find('\n'));
  fs::permissions(base + "/Data", fs::perms::owner_read | fs::perms::owner_exec);
  const ProgramResult listed = RunAsOwner({"cases", "--base", base});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_NE(listed.out.find(id), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("1 of 1 cases"), std::string::npos) << listed.out;
  const struct {
    std::vector<std::string> args;
    const char* shown;
  } readers[] = {
      {{"site", "list", "--base", base}, "EPO_OPS"},
      {{"site", "show", "11", "--base", base}, "https://ops.epo.org/3.2/rest-services/"},
      {{"setting", "show", "ZipEntryBound", "--base", base}, "67108864"},
  };
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.args[0] + " " + reader.args[1]);
    const ProgramResult shown = RunAsOwner(reader.args);
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.out.find(reader.shown), std::string::npos) << shown.out;
  }
  const ProgramResult add = RunAsOwner({"case", "add", "--base", base, "--site", "1", "--app", "CN201010123457.7"});
  EXPECT_EQ(add.exitCode, 1);
  EXPECT_NE(add.err.find("the folder " + base + "/Data is read-only to this account"), std::string::npos) << add.err;
  fs::permissions(base + "/Data", fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(base + "/Data/Brivo.db-wal"));
}

// init over a base another account made: the system's reason, not just
// that the file could not be written.
TEST_F(DatabaseMessages, InitOnABaseOfAnotherAccountGivesTheReason) {
  const auto other = OtherAccount();
  if (!other) GTEST_SKIP() << "only root may run brivo as another account";
  const struct {
    const char* lang;
    std::string shown;
  } cases[] = {
      {"en", "cannot write the configuration file " + base + "/Config/Brivo.xml (Permission denied)"},
      {"zh", "无法写入配置文件 " + base + "/Config/Brivo.xml（权限不够）"},
  };
  for (const auto& c : cases) {
    const ProgramResult o =
        hosttest::RunProgramAs(other->uid, other->gid, scratch.path(), {"init", base, "--lang", c.lang});
    EXPECT_EQ(o.exitCode, 1) << o.out;
    EXPECT_NE(o.err.find(c.shown), std::string::npos) << o.err;
  }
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
