// Several brivo hosts on one database: init making a MariaDB database ready,
// two users downloading their own cases side by side from one server
// database, a second host of the same user refused, and a second base
// directory on one SQLite file refused.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dal/dialects/sqlite_database.h"
#include "host/database_lock.h"
#include "platform/com/error.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "tests/host/program_run.h"
#include "tests/support/fixture_server.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using hosttest::RunInProcess;
using testsupport::Reply;

std::string ServerConnectionString(const std::string& database) {
  const auto& server = testsupport::TestMariaDb();
  return "Driver={MariaDB};Server=" + server.host + ";Port=" + std::to_string(server.port) + ";Database=" + database +
         ";User Id=" + server.user + ";Password=" + server.password;
}

// A database of its own on the test server, empty at first, dropped at the end.
class OwnServerDatabase {
 public:
  OwnServerDatabase() {
    static std::atomic<int> counter{0};
    name_ = "korm_hosts_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    db::Connection admin;
    admin.Open(ServerConnectionString(testsupport::TestMariaDb().database));
    admin.Execute("CREATE DATABASE " + name_ + " CHARACTER SET utf8mb4 COLLATE utf8mb4_bin");
  }
  ~OwnServerDatabase() {
    try {
      db::Connection admin;
      admin.Open(ServerConnectionString(testsupport::TestMariaDb().database));
      admin.Execute("DROP DATABASE IF EXISTS " + name_);
    } catch (const com::ComError& e) {
      ADD_FAILURE() << "cleanup: " << e.Description();
    }
  }
  OwnServerDatabase(const OwnServerDatabase&) = delete;
  OwnServerDatabase& operator=(const OwnServerDatabase&) = delete;

  const std::string& name() const { return name_; }
  void Exec(const std::string& sql) const {
    db::Connection conn;
    conn.Open(ServerConnectionString(name_));
    conn.Execute(sql);
  }
  // The rows as "a|b" joined by ",".
  std::string Query(const std::string& sql) const {
    auto conn = std::make_shared<db::Connection>();
    conn->Open(ServerConnectionString(name_));
    db::Recordset rs;
    rs.Open(sql, conn);
    std::string out;
    for (; !rs.Eof(); rs.MoveNext()) {
      if (!out.empty()) out += ",";
      for (int32_t i = 0; i < rs.Fields().Count(); ++i) {
        const com::Variant& v = rs.Fields().Item(i).Value();
        out += (i > 0 ? "|" : "") + (v.IsNull() ? std::string("NULL") : v.ToString());
      }
    }
    return out;
  }

 private:
  std::string name_;
};

class SharedServerDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    KORM_REQUIRE_MARIADB();
    database = std::make_unique<OwnServerDatabase>();
  }

  // A base directory whose default database is the server database, made
  // the way the README tells a user: init, the element, the password, init.
  hosttest::Outcome MakeHost(const std::string& base) {
    const hosttest::Outcome first = RunInProcess({"init", base});
    EXPECT_EQ(first.code, 0) << first.err;
    const auto& server = testsupport::TestMariaDb();
    work.Write(fs::relative(base, work.path()).string() + "/Config/Brivo.xml",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<Config LangCode=\"en-US:English\" LogLevel=\"15\" SysID=\"\" SysVer=\"1.0\" WebServer=\"\">\n"
               "  <database name=\"Default\" class=\"CMySqlDatabase\">\n"
               "    <parameter name=\"serverName\" value=\"" + server.host + "\"/>\n"
               "    <parameter name=\"portNumber\" value=\"" + std::to_string(server.port) + "\"/>\n"
               "    <parameter name=\"databaseName\" value=\"" + database->name() + "\"/>\n"
               "    <parameter name=\"userName\" value=\"" + server.user + "\"/>\n"
               "  </database>\n</Config>\n");
    const auto stored = hosttest::RunProgram(scratch.path(), {"config", "set-password", "--base", base},
                                             server.password + "\n");
    EXPECT_EQ(stored.exitCode, 0) << stored.err;
    return RunInProcess({"init", base});
  }

  testsupport::TempDir work;
  testsupport::TempDir scratch;
  std::unique_ptr<OwnServerDatabase> database;
};

constexpr char kMade[] = "Database \"Default\": tables and default rows created";

std::string CaseId(int n) {
  char id[40];
  std::snprintf(id, sizeof id, "{60061E00-0000-0000-0000-%012d}", n);
  return id;
}

TEST_F(SharedServerDatabase, InitFillsAnEmptyDatabaseAndKeepsOneWithItsTables) {
  const hosttest::Outcome made = MakeHost(work / "a");
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_NE(made.out.find(kMade), std::string::npos) << made.out;
  EXPECT_EQ(database->Query("SELECT Name FROM Site WHERE ID = 250"), "GOOGLE");
  const hosttest::Outcome sites = RunInProcess({"site", "list", "--base", work / "a"});
  EXPECT_NE(sites.out.find("\n250   GOOGLE"), std::string::npos) << sites.out << sites.err;

  // Kept as it is, from the same base directory and from another one.
  database->Exec("INSERT INTO CaseInfo (ID, SiteID, IPNO, CreatedBy) VALUES ('{K}', '250', 'US1', 'brivo')");
  for (const std::string& base : {work / "a", work / "b"}) {
    const hosttest::Outcome again = base == work / "a" ? RunInProcess({"init", base}) : MakeHost(base);
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.out.find(kMade), std::string::npos) << again.out;
    EXPECT_EQ(database->Query("SELECT COUNT(*) FROM CaseInfo"), "1");
  }

  // Part of the tables is no database init may fill or take as it is.
  database->Exec("DROP TABLE Favorite");
  const hosttest::Outcome partial = RunInProcess({"init", work / "a"});
  EXPECT_EQ(partial.code, 1);
  EXPECT_NE(partial.err.find("holds only some of the application tables (missing: Favorite)"), std::string::npos)
      << partial.err;
  EXPECT_EQ(database->Query("SELECT COUNT(*) FROM CaseInfo"), "1");
}

// A site's address fields and the system settings are set through their
// entities, so a server database takes them as the SQLite file does.
TEST_F(SharedServerDatabase, SiteAndSettingCommandsWriteTheServerDatabase) {
  const std::string base = work / "a";
  ASSERT_EQ(MakeHost(base).code, 0);
  const hosttest::Outcome site = RunInProcess({"site", "set", "7", "PageURL", "https://cprs.example.org/d", "--base", base});
  ASSERT_EQ(site.code, 0) << site.err;
  EXPECT_EQ(database->Query("SELECT PageURL FROM Site WHERE ID = 7"), "https://cprs.example.org/d");
  const hosttest::Outcome setting = RunInProcess({"setting", "set", "PSSCookie", "PSEJSSHP=other", "--base", base});
  ASSERT_EQ(setting.code, 0) << setting.err;
  EXPECT_EQ(database->Query("SELECT Value FROM SystemConfig WHERE NameE = 'PSSCookie'"), "PSEJSSHP=other");
  EXPECT_EQ(RunInProcess({"setting", "show", "PSSCookie", "--base", base}).out, "PSEJSSHP=other\n");
  EXPECT_NE(RunInProcess({"site", "show", "7", "--base", base}).out.find("https://cprs.example.org/d"),
            std::string::npos);
}

// alice's first case page is held until bob's whole run has ended; a second
// host of alice is refused meanwhile. Every case page is asked for once.
TEST_F(SharedServerDatabase, UsersDownloadTheirOwnCasesSideBySide) {
  const std::string alice = work / "alice", bob = work / "bob", alice2 = work / "alice2";
  for (const std::string& base : {alice, bob, alice2}) ASSERT_EQ(MakeHost(base).code, 0);

  testsupport::FixtureServer server;
  const std::string page = testsupport::ReadFileBytes(testsupport::FixturePath("sites/google/case_intl.html"));
  database->Exec("UPDATE Site SET URL = '" + server.Url("/") +
                 "', MaxThreads = '2', ItemInterval = '0' WHERE ID = 250");
  const struct {
    const char* user;
    std::vector<const char*> numbers;
  } owners[] = {{"alice", {"US7654321", "US7654322", "US7654323"}}, {"bob", {"US7654331", "US7654332", "US7654333"}}};
  int n = 0;
  for (const auto& owner : owners) {
    for (const char* number : owner.numbers) {
      database->Exec(std::string("INSERT INTO CaseInfo (ID, SiteID, IPNO, CaseTypeID, DownloadStatusID, IsDeleted, "
                                 "CreatedBy) VALUES ('") +
                     CaseId(++n) + "', '250', '" + number + "', '99', '0', '0', '" + owner.user + "')");
      server.On({.path = std::string("/patents/") + number, .query = "cl=en&hl=en"}, Reply::Ok(page));
    }
  }
  auto held = std::make_shared<testsupport::Gate>();
  server.On({.path = "/patents/US7654321", .query = "cl=en&hl=en"}, Reply::Ok(page).WaitFor(held));

  testsupport::TempDir aliceScratch, bobScratch;
  hosttest::ProgramResult aliceRun, bobRun;
  std::atomic<bool> bobEnded{false};
  std::thread aliceThread([&] {
    aliceRun = hosttest::RunProgram(aliceScratch.path(),
                                    {"download", "--base", alice, "--user", "alice", "--all", "--items", "basic"});
  });
  std::thread bobThread([&] {
    bobRun = hosttest::RunProgram(bobScratch.path(),
                                  {"download", "--base", bob, "--user", "bob", "--all", "--items", "basic"});
    bobEnded = true;
  });
  struct Ending {
    std::function<void()> end;
    ~Ending() { end(); }
  } ending{[&] {
    held->Open();
    if (aliceThread.joinable()) aliceThread.join();
    if (bobThread.joinable()) bobThread.join();
  }};
  const auto asked = [&](const std::string& path) {
    for (const auto& r : server.Requests())
      if (r.path == path) return true;
    return false;
  };
  // Waits for the programs, not for time: the limit only ends a broken run.
  const auto waitUntil = [](const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!done() && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return done();
  };
  ASSERT_TRUE(waitUntil([&] { return asked("/patents/US7654321"); }));

  // Another of alice's cases, not held: refused before it is asked for.
  const auto second = hosttest::RunProgram(
      scratch.path(), {"download", "--base", alice2, "--user", "alice", "--items", "basic", CaseId(2)});
  EXPECT_EQ(second.exitCode, 1) << second.out;
  EXPECT_NE(second.err.find("another brivo of user alice is working on the database " + database->name() +
                            " on 127.0.0.1:" + std::to_string(testsupport::TestMariaDb().port) +
                            " (server connection "),
            std::string::npos)
      << second.err;
  EXPECT_NE(second.err.find(" from 127.0.0.1:"), std::string::npos) << second.err;

  // bob's run ends while alice's is held.
  EXPECT_TRUE(waitUntil([&] { return bobEnded.load(); }));
  held->Open();
  bobThread.join();
  EXPECT_EQ(bobRun.exitCode, 0) << bobRun.out << bobRun.err;
  held->Open();
  aliceThread.join();
  EXPECT_EQ(aliceRun.exitCode, 0) << aliceRun.out << aliceRun.err;

  for (const auto& owner : owners) {
    for (const char* number : owner.numbers) {
      SCOPED_TRACE(number);
      int times = 0;
      for (const auto& r : server.Requests()) times += r.path == std::string("/patents/") + number ? 1 : 0;
      EXPECT_EQ(times, 1);
      // Finished, and who changed it last is its user.
      EXPECT_EQ(database->Query(std::string("SELECT DownloadStatusID, CreatedBy, ModifiedBy FROM CaseInfo WHERE "
                                            "IPNO = '") +
                                number + "'"),
                std::string("8|") + owner.user + "|" + owner.user);
    }
  }
  // Each user's list shows the user's own cases.
  for (int first : {1, 4}) {
    const std::string user = first == 1 ? "alice" : "bob";
    const hosttest::Outcome listed = RunInProcess({"cases", "--base", user == "alice" ? alice : bob, "--user", user});
    EXPECT_NE(listed.out.find("3 of 3 cases"), std::string::npos) << listed.out << listed.err;
    for (int i = 1; i <= 6; ++i) {
      const bool own = i >= first && i < first + 3;
      EXPECT_EQ(listed.out.find(CaseId(i)) != std::string::npos, own) << user << " " << CaseId(i);
    }
  }
}

// Two base directories naming one SQLite file: while one works on it, the
// other is refused, whatever way its configuration reaches the file.
TEST(SharedSqliteFile, ASecondBaseDirectoryOnOneFileIsRefused) {
  testsupport::TempDir work;
  const std::string first = work / "first", second = work / "second";
  ASSERT_EQ(RunInProcess({"init", first}).code, 0);
  ASSERT_EQ(RunInProcess({"init", second}).code, 0);
  fs::create_directory_symlink(first + "/Data", work / "linked");
  const std::string file = fs::canonical(first + "/Data/Brivo.db").string();
  const std::string config = testsupport::ReadFileBytes(second + "/Config/Brivo.xml");
  const std::string from = "value=\"Data/Brivo.db\"";
  ASSERT_NE(config.find(from), std::string::npos);

  for (const std::string& named : {file, work / "linked/Brivo.db", work / "second/../first/Data/Brivo.db"}) {
    SCOPED_TRACE(named);
    std::string text = config;
    text.replace(text.find(from), from.size(), "value=\"" + named + "\"");
    work.Write("second/Config/Brivo.xml", text);
    {
      auto held = std::make_shared<korm::dal::CSqliteDatabase>();
      held->SetConnStr("Provider=SQLite;Data Source=" + file);
      const brivo::host::DatabaseLocks lock = brivo::host::LockDatabases({held}, "brivo", "download", first);
      testsupport::TempDir scratch;
      const auto refused = hosttest::RunProgram(scratch.path(), {"download", "--base", second, "--all"});
      EXPECT_EQ(refused.exitCode, 1) << refused.out;
      EXPECT_NE(refused.err.find("another brivo is working on the database file " + file + " (process " +
                                 std::to_string(getpid()) + " on "),
                std::string::npos)
          << refused.err;
      EXPECT_NE(refused.err.find("brivo download in " + first + " as user brivo)"), std::string::npos)
          << refused.err;
    }
    const hosttest::Outcome after = RunInProcess({"download", "--base", second, "--all"});
    EXPECT_EQ(after.code, 0) << after.err;
    EXPECT_NE(after.out.find("No cases to download."), std::string::npos) << after.out;
  }
}

}  // namespace
