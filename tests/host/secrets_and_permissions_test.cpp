// What a base directory keeps from others: no site login in the change log
// (also on a base whose metadata predates the mask), and nothing init makes
// writable by another account, whatever the umask; nor what a later run
// makes in it (the engine's log, the case folders).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "host/base_directory.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "tests/host/base_sql.h"
#include "tests/host/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

void Exec(const std::string& file, const std::string& sql) {
  db::Connection conn;
  conn.Open("Provider=SQLite;Data Source=" + file);
  conn.Execute(sql);
  conn.Close();
}

// Every value of the first column, joined by new lines.
std::string Column(const std::string& file, const std::string& sql) {
  auto conn = std::make_shared<db::Connection>();
  conn->Open("Provider=SQLite;Data Source=" + file);
  db::Recordset rs;
  rs.Open(sql, conn);
  std::string out;
  for (; !rs.Eof(); rs.MoveNext()) out += rs.Fields().Item(0).Value().ToString() + "\n";
  return out;
}

TEST(SecretsAndPermissions, NoSiteLoginInTheChangeLog) {
  testsupport::TempDir work, scratch;
  const std::string base = work / "base";
  brivo::host::InitBaseDirectory(base);
  const std::string database = base + "/Data/Brivo.db";
  const struct {
    const char* name;
    const char* metadataLogChanged;  // as an older metadata database has it, or null
    const char* login;
  } cases[] = {
      {"first login", nullptr, "MYKEY:MYSECRET123"},
      {"replaced login", nullptr, "OTHERKEY:OTHERSECRET456"},
      {"older metadata", "1", "OLDKEY:OLDSECRET789"},
  };
  for (const auto& c : cases) {
    if (c.metadataLogChanged) {
      Exec(base + "/Resources/Brivo.dll", std::string("UPDATE Attribute SET LogChanged = ") + c.metadataLogChanged +
                                              " WHERE EntityName = 'Site' AND Name = 'LoginPostData'");
    }
    const auto stored = hosttest::RunProgram(scratch.path(), {"site", "set-login", "11", "--base", base},
                                             std::string(c.login) + "\n");
    ASSERT_EQ(stored.exitCode, 0) << c.name << stored.err;
    EXPECT_EQ(Column(database, "SELECT LoginPostData FROM Site WHERE ID = 11"), std::string(c.login) + "\n");
  }
  const std::string log = Column(database, "SELECT OperationLog FROM OperationLog WHERE EntityName = 'Site'");
  EXPECT_NE(log.find("LoginPostData"), std::string::npos) << "the change is logged\n" << log;
  EXPECT_NE(log.find("******"), std::string::npos) << log;
  for (const char* part : {"MYKEY", "MYSECRET123", "OTHERSECRET456", "OLDSECRET789"})
    EXPECT_EQ(log.find(part), std::string::npos) << part << "\n" << log;
}

// A setting that holds a password is masked as a login is; others are logged.
TEST(SecretsAndPermissions, NoPasswordSettingInTheChangeLog) {
  testsupport::TempDir work, scratch;
  const std::string base = work / "base";
  brivo::host::InitBaseDirectory(base);
  for (const auto& [key, value] : {std::pair{"CNIPRV1MirrorPassword", "MIRRORSECRET42"},
                                   std::pair{"CNIPRV1GuestPasswords", "GUESTSECRET1;GUESTSECRET2"},
                                   std::pair{"DFCacheDays", "7"}}) {
    const auto stored = hosttest::RunProgram(scratch.path(), {"setting", "set", key, value, "--base", base});
    ASSERT_EQ(stored.exitCode, 0) << key << stored.err;
  }
  const std::string log =
      Column(base + "/Data/Brivo.db", "SELECT OperationLog FROM OperationLog WHERE EntityName = 'SystemConfig'");
  EXPECT_NE(log.find("******"), std::string::npos) << log;
  EXPECT_NE(log.find("7"), std::string::npos) << "a plain setting is logged as it is\n" << log;
  for (const char* part : {"MIRRORSECRET42", "GUESTSECRET1", "591483", "804917"})
    EXPECT_EQ(log.find(part), std::string::npos) << part << "\n" << log;
}

// Sets the process's umask for a scope; the previous one comes back.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : saved_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(saved_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t saved_;
};

TEST(SecretsAndPermissions, InitMakesNothingWritableByOthersUnderAnyUmask) {
  testsupport::TempDir work;
  // Folders above the base that init makes are its own too.
  const std::string top = work / "made";
  const std::string base = top + "/by/init";
  {
    const ScopedUmask open(0);
    brivo::host::InitBaseDirectory(base);
  }
  std::vector<fs::path> made = {top, top + "/by", base};
  for (const auto& entry : fs::recursive_directory_iterator(base)) made.push_back(entry.path());
  ASSERT_GT(made.size(), 10u);
  for (const fs::path& path : made) {
    const fs::perms perms = fs::symlink_status(path).permissions();
    EXPECT_EQ(perms & (fs::perms::group_write | fs::perms::others_write), fs::perms::none) << path;
    EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none) << path;
  }
  // The data stays private altogether.
  for (const std::string& path : {base + "/Data", base + "/Config", base + "/Data/Brivo.db"})
    EXPECT_EQ(fs::status(path).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none)
        << path;
}

// The program's own run (its log, a case's folder), not only init: a run
// under umask 000 once left the engine's log writable by everyone.
TEST(SecretsAndPermissions, ARunMakesNothingWritableByOthersUnderAnyUmask) {
  testsupport::TempDir work;
  const std::string base = work / "base";
  brivo::host::InitBaseDirectory(base);
  // A site without adapter: the case ends in error, which the engine logs.
  hosttest::ExecInBase(base, "INSERT INTO CaseInfo (ID, SiteID, PubNO, DownloadStatusID, IsDeleted, CreatedBy) "
                             "VALUES ('{0B0B0B0B-0000-4000-8000-000000000090}', '90', 'GB2345678', '0', '0', 'brivo')");
  hosttest::ProgramResult run;
  {
    const ScopedUmask open(0);
    run = hosttest::RunProgram(work.path(), {"download", "--base", base, "--all"});
  }
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  bool logged = false;
  for (const auto& entry : fs::recursive_directory_iterator(base)) {
    logged = logged || entry.path().filename().string().starts_with("ErrlogBrivoServer");
    const fs::perms perms = fs::symlink_status(entry.path()).permissions();
    EXPECT_EQ(perms & (fs::perms::group_write | fs::perms::others_write), fs::perms::none) << entry.path();
  }
  EXPECT_TRUE(logged) << "the run wrote no engine log to check";
}

}  // namespace
