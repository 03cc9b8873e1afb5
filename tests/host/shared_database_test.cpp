// Several brivo hosts on one database: init making a MariaDB database ready
// (and finishing an interrupted creation), two users downloading
// their own cases side by side from one server database, a second host of
// the same user refused whatever the letter case or trailing blanks of its
// name, the last save naming who changed a case, and a second base
// directory on one SQLite file refused, whatever path or link reaches it.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "dal/dialects/my_sql_database.h"
#include "dal/dialects/sqlite_database.h"
#include "dal/config/mysql_bootstrap.h"
#include "host/database_lock.h"
#include "platform/com/error.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "tests/host/base_sql.h"
#include "tests/host/go_on_together.h"
#include "tests/host/program_run.h"
#include "tests/host/server_database.h"
#include "tests/support/fixture_server.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using hosttest::RunInProcess;
using hosttest::OwnServerDatabase;
using testsupport::Reply;

using hosttest::GoOnTogether;

class SharedServerDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    KORM_REQUIRE_MARIADB();
    database = std::make_unique<OwnServerDatabase>();
  }

  // A base directory whose default database is the server database.
  hosttest::Outcome MakeHost(const std::string& base) {
    return hosttest::MakeServerHost(base, database->name(), scratch.path());
  }
  // The server frees the lock of a session that ended (or was killed) once
  // it has seen that session end.
  void WaitUntilFree(const std::string& lockName) const {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (database->Query("SELECT IS_FREE_LOCK('" + lockName + "')") != "1" &&
           std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  testsupport::TempDir work;
  testsupport::TempDir scratch;
  std::unique_ptr<OwnServerDatabase> database;
};

constexpr char kMade[] = "Database \"Default\": tables and default rows created";

std::string CaseId(int n) { return hosttest::NumberedCaseId("60061E00", n); }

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

  // Part of the tables: init adds the missing ones and keeps the rest with
  // their rows.
  database->Exec("DROP TABLE Favorite");
  const hosttest::Outcome partial = RunInProcess({"init", work / "a"});
  EXPECT_EQ(partial.code, 0) << partial.err;
  EXPECT_NE(partial.out.find("Database \"Default\": missing tables added: Favorite\n"), std::string::npos)
      << partial.out;
  EXPECT_EQ(partial.out.find(kMade), std::string::npos) << partial.out;
  EXPECT_EQ(database->Query("SELECT COUNT(*) FROM Favorite"), "0");
  EXPECT_EQ(database->Query("SELECT COUNT(*) FROM CaseInfo"), "1");
}

// A creation stopped after the tables and before the default rows is
// finished by the next init; default rows missing from some tables are put
// back, naming the tables.
TEST_F(SharedServerDatabase, InitFinishesACreationStoppedBeforeTheDefaultRows) {
  ASSERT_EQ(MakeHost(work / "a").code, 0);
  const std::vector<std::string> tables = korm::dal::MySqlDefaultRowTables();
  ASSERT_EQ(tables, (std::vector<std::string>{"SystemInfo", "SystemConfig", "Site", "Query"}));
  std::string counts = "SELECT 0";
  for (const std::string& table : tables) counts += ", (SELECT COUNT(*) FROM " + table + ")";
  const std::string full = database->Query(counts);
  for (const std::string& table : tables) database->Exec("DELETE FROM " + table);
  const hosttest::Outcome finished = RunInProcess({"init", work / "a"});
  EXPECT_EQ(finished.code, 0) << finished.err;
  EXPECT_NE(finished.out.find(kMade), std::string::npos) << finished.out;
  EXPECT_EQ(database->Query(counts), full);

  // Default rows deleted since: put back, the tables named; the rows still
  // there are kept as they are.
  const struct {
    std::vector<std::string> deleted;
    const char* said;
  } gone[] = {
      {{"DELETE FROM Site WHERE ID IN (11, 250)", "DELETE FROM SystemConfig WHERE NameE = 'DocPageBound'"},
       "missing default rows put back in SystemConfig (1), Site (2)"},
      {{"DELETE FROM Site"}, "missing default rows put back in Site ("},
  };
  for (const auto& g : gone) {
    SCOPED_TRACE(g.deleted[0]);
    database->Exec("UPDATE Site SET PageURL = 'https://kept.example.org/' WHERE ID = 7");
    for (const std::string& statement : g.deleted) database->Exec(statement);
    const hosttest::Outcome restored = RunInProcess({"init", work / "a"});
    EXPECT_EQ(restored.code, 0) << restored.err;
    EXPECT_NE(restored.out.find(std::string("Database \"Default\": ") + g.said), std::string::npos) << restored.out;
    EXPECT_EQ(database->Query(counts), full);
    EXPECT_EQ(database->Query("SELECT Name FROM Site WHERE ID = 250"), "GOOGLE");
    EXPECT_EQ(database->Query("SELECT NameE FROM SystemConfig WHERE NameE = 'DocPageBound'"), "DocPageBound");
    EXPECT_EQ(database->Query("SELECT COUNT(*) FROM Site WHERE PageURL = 'https://kept.example.org/'"),
              g.deleted.size() == 2 ? "1" : "0");
    // Nothing missing: nothing said.
    const hosttest::Outcome again = RunInProcess({"init", work / "a"});
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.out.find("Database \"Default\""), std::string::npos) << again.out;
  }
}

// Several inits at once on one empty database: one makes it, the others
// find it whole.
TEST_F(SharedServerDatabase, InitsAtOnceMakeTheDatabaseOnce) {
  const std::vector<std::string> bases = {work / "a", work / "b", work / "c"};
  for (const std::string& base : bases) ASSERT_EQ(MakeHost(base).code, 0);
  // Emptied again, as a new database is.
  db::ConnectionRef admin = database->Connect();
  for (const std::string& table : korm::dal::MySqlApplicationTables()) admin->Execute("DROP TABLE " + table);
  ASSERT_EQ(database->Query("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"), "0");
  std::vector<hosttest::ProgramResult> runs(bases.size());
  std::vector<std::unique_ptr<testsupport::TempDir>> scratches;
  for (std::size_t i = 0; i < bases.size(); ++i) scratches.push_back(std::make_unique<testsupport::TempDir>());
  {
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < bases.size(); ++i)
      threads.emplace_back([&, i] { runs[i] = hosttest::RunProgram(scratches[i]->path(), {"init", bases[i]}); });
    for (std::thread& t : threads) t.join();
  }
  int made = 0;
  for (const hosttest::ProgramResult& run : runs) {
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    made += run.out.find(kMade) != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(made, 1);
  EXPECT_EQ(database->Query("SELECT COUNT(*) FROM SystemInfo"), "1");
  EXPECT_EQ(database->Query("SELECT Name FROM Site WHERE ID = 250"), "GOOGLE");
}

// Names the own-cases query counts as one (letter case, trailing pad,
// under the tables' collation) share one lock; others do not. Under a UCA
// collation the pad is more than U+0020: the ideographic space, the
// no-break space and the en space at the end of a name compare away too.
TEST_F(SharedServerDatabase, NamesTheCaseListCountsAsOneShareOneLock) {
  ASSERT_EQ(MakeHost(work / "a").code, 0);
  database->Exec("INSERT INTO CaseInfo (ID, SiteID, IPNO, CreatedBy) VALUES ('{K}', '250', 'US1', 'u1')");
  auto server = std::make_shared<korm::dal::CMySqlDatabase>();
  server->SetConnStr(hosttest::ServerConnectionString(database->name()));
  const struct {
    const char* collation;  // of CaseInfo.CreatedBy; null: the schema's
    const char* user;
    bool same;
  } names[] = {
      {nullptr, "U1", true},
      {nullptr, "u1 ", true},
      {nullptr, "U1  ", true},
      {nullptr, "u2", false},
      {nullptr, " u1", false},
      {nullptr, "u1\t", false},
      {"utf8mb4_unicode_ci", "U1 ", true},
      {"utf8mb4_unicode_ci", "u1\u3000", true},
      {"utf8mb4_unicode_ci", "u1\u00a0", true},
      {"utf8mb4_unicode_ci", "u1\u2002", true},
      {"utf8mb4_unicode_ci", "U1\u3000 \u00a0", true},
      {"utf8mb4_unicode_ci", "u1\u3000x", false},
      {"utf8mb4_unicode_ci", "\u3000u1", false},
      {"utf8mb4_unicode_ci", "u2\u3000", false},
  };
  std::optional<brivo::host::DatabaseLocks> held;
  const char* heldUnder = "";
  for (const auto& n : names) {
    SCOPED_TRACE(std::string("'") + n.user + "' " + (n.collation ? n.collation : ""));
    if (!held || n.collation != heldUnder) {
      // u1's host, its lock named under the collation of the names that follow.
      if (held) {
        const db::ConnectionRef conn = database->Connect();
        const std::string name = brivo::host::ServerLockName(conn, database->name(), "u1");
        held.reset();
        WaitUntilFree(name);
      }
      if (n.collation) {
        database->Exec(std::string("ALTER TABLE CaseInfo MODIFY CreatedBy VARCHAR(38) CHARACTER SET utf8mb4 "
                                   "COLLATE ") +
                       n.collation);
      }
      held.emplace(brivo::host::LockDatabases({server}, "u1", "download", work / "a"));
      heldUnder = n.collation;
    }
    // The list of the user's own cases, as the host asks for it.
    const std::string own = database->Query("SELECT COUNT(*) FROM CaseInfo WHERE CreatedBy = '" +
                                            std::string(n.user) + "'");
    EXPECT_EQ(own, n.same ? "1" : "0");
    try {
      const brivo::host::DatabaseLocks second = brivo::host::LockDatabases({server}, n.user, "download", work / "b");
      EXPECT_FALSE(n.same) << "a second lock for the same user";
    } catch (const std::runtime_error& e) {
      EXPECT_TRUE(n.same) << e.what();
      EXPECT_NE(std::string(e.what()).find("another brivo of user " + std::string(n.user) + " is working on"),
                std::string::npos)
          << e.what();
    }
  }
}

// Hosts that add one number at once store one case: the duplicate check
// and the insert are one step on the server, and the check ignores letter
// case even where the tables' collation does not (this database's is
// binary), so "201210123456.x" typed on one host and "201210123456X" on
// another are one patent, and so are "7654321" and "7,654,321", and a US
// design patent typed as a case's own number and as its registration.
TEST_F(SharedServerDatabase, HostsAddingOneNumberAtOnceStoreOneCase) {
  ASSERT_EQ(MakeHost(work / "a").code, 0);
  ASSERT_EQ(MakeHost(work / "b").code, 0);
  const struct {
    const char* site;
    const char* option;
    const char* onA;
    const char* onB;
    const char* column;  // the stored number, or the part of it that tells the patent
    const char* stored;  // in any letter case
    const char* optionOnB = nullptr;  // when host b types another option
  } numbers[] = {
      {"1", "--app", "201210123456.X", "201210123456.X", "AppNO", "201210123456.X"},
      {"1", "--app", "201210654321.x", "201210654321X", "AppNO", "201210654321.X"},
      {"1", "--app", "2011101234561", "CN201110123456.1", "AppNO", "201110123456.1"},
      {"31", "--pub", "us20050000001", "US20050000001", "PubNO", "20050000001"},
      // Spellings of one patent that are not one text.
      {"30", "--reg", "7654321", "7,654,321", "RegNO", "7654321"},
      {"1", "--app", "CN201310123456.7", "201310123456.8", "SUBSTR(AppNO, 1, 12)", "201310123456"},
      // Stored by whichever host came first: as a's own number or b's registration.
      {"30", "--ipno", "D51234", "D051,234", "IF(RegNO = 'D51234', 'D51234', IPNO)", "D51234", "--reg"},
  };
  // The hosts meet where they did in the field: each waits before it holds
  // its numbers until every host waits there, so all look for their
  // numbers at once.
  const std::string gate = work / "checking";
  const testsupport::ScopedEnv pause("BRIVO_PAUSE_AT", "case-add-checking:" + gate);
  std::vector<std::unique_ptr<testsupport::TempDir>> scratches;
  std::vector<std::unique_ptr<hosttest::StartedProgram>> runs;
  for (const auto& n : numbers) {
    const char* const optionOnB = n.optionOnB ? n.optionOnB : n.option;
    for (const auto& [host, option, typed] :
         {std::tuple{"a", n.option, n.onA}, std::tuple{"b", optionOnB, n.onB}}) {
      scratches.push_back(std::make_unique<testsupport::TempDir>());
      runs.push_back(std::make_unique<hosttest::StartedProgram>(
          scratches.back()->path(),
          std::vector<std::string>{"case", "add", "--base", work / host, "--site", n.site, option, typed}));
    }
  }
  GoOnTogether(gate, runs.size());
  std::vector<hosttest::ProgramResult> results;
  for (const auto& run : runs) results.push_back(run->Wait());
  for (std::size_t i = 0; i < std::size(numbers); ++i) {
    const auto& n = numbers[i];
    SCOPED_TRACE(std::string(n.onA) + " / " + n.onB);
    const hosttest::ProgramResult& a = results[2 * i];
    const hosttest::ProgramResult& b = results[2 * i + 1];
    EXPECT_EQ(a.exitCode + b.exitCode, 1) << a.err << b.err;
    const hosttest::ProgramResult& refused = a.exitCode == 1 ? a : b;
    EXPECT_NE(refused.err.find("already has a case with"), std::string::npos) << refused.err;
    EXPECT_EQ(database->Query(std::string("SELECT COUNT(*) FROM CaseInfo WHERE SiteID = '") + n.site + "' AND UPPER(" +
                              n.column + ") = '" + n.stored + "'"),
              "1");
  }
  EXPECT_EQ(database->Query("SELECT COUNT(*) FROM CaseInfo"), std::to_string(std::size(numbers)));
}

// Under a Unicode collation U+3000 and U+00A0 pad as U+0020 does: a user
// name of them is the empty name there, and is refused as ' ' is.
TEST_F(SharedServerDatabase, ANameTheCollationReadsAsEmptyIsRefused) {
  ASSERT_EQ(MakeHost(work / "a").code, 0);
  database->Exec("ALTER TABLE CaseInfo MODIFY CreatedBy VARCHAR(38) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci");
  database->Exec("INSERT INTO CaseInfo (ID, SiteID, IPNO, CreatedBy) VALUES ('" + CaseId(1) + "', '250', 'US1', '')");
  for (const char* user : {" ", "\u3000", "\u00a0", "\u3000\u2002 "}) {
    SCOPED_TRACE(user);
    EXPECT_EQ(database->Query(std::string("SELECT COUNT(*) FROM CaseInfo WHERE CreatedBy = '") + user + "'"), "1");
    const hosttest::Outcome o = RunInProcess({"cases", "--base", work / "a", "--user", user});
    EXPECT_EQ(o.code, 2);
    EXPECT_NE(o.err.find("the user name of --user is empty"), std::string::npos) << o.err;
    EXPECT_EQ(o.out.find(CaseId(1)), std::string::npos) << o.out;
  }
}

// A CreatedBy or ModifiedBy changed while a case downloads: the last save
// writes who changed the case, the run's user.
TEST_F(SharedServerDatabase, TheLastSaveWritesWhoChangedTheCase) {
  ASSERT_EQ(MakeHost(work / "a").code, 0);
  testsupport::FixtureServer server;
  const std::string page = testsupport::ReadFileBytes(testsupport::FixturePath("sites/google/case_intl.html"));
  database->Exec("UPDATE Site SET URL = '" + server.Url("/") + "', ItemInterval = '0' WHERE ID = 250");
  database->Exec("INSERT INTO CaseInfo (ID, SiteID, IPNO, CaseTypeID, DownloadStatusID, IsDeleted, CreatedBy) "
                 "VALUES ('" + CaseId(1) + "', '250', 'US7654321', '99', '0', '0', 'alice')");
  auto held = std::make_shared<testsupport::Gate>();
  server.On({.path = "/patents/US7654321", .query = "cl=en&hl=en"}, Reply::Ok(page).WaitFor(held));
  hosttest::ProgramResult run;
  std::thread runner([&] {
    run = hosttest::RunProgram(scratch.path(),
                               {"download", "--base", work / "a", "--user", "alice", "--items", "basic", CaseId(1)});
  });
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (server.Requests().empty() && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  database->Exec("UPDATE CaseInfo SET ModifiedBy = 'mallory' WHERE ID = '" + CaseId(1) + "'");
  held->Open();
  runner.join();
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(database->Query("SELECT DownloadStatusID, ModifiedBy FROM CaseInfo WHERE ID = '" + CaseId(1) + "'"),
            "8|alice");
}

// A host whose lock session was killed while it fetched, and whose lock
// another host of the user took and started a case under: two SIGTERM
// 2 ms apart pause nothing, that host's case under way included.
TEST_F(SharedServerDatabase, AHostThatLostItsLockPausesNothingOnASignal) {
  ASSERT_EQ(MakeHost(work / "a").code, 0);
  testsupport::FixtureServer site;
  const std::string page = testsupport::ReadFileBytes(testsupport::FixturePath("sites/google/case_intl.html"));
  database->Exec("UPDATE Site SET URL = '" + site.Url("/") + "', ItemInterval = '0' WHERE ID = 250");
  for (int n : {1, 2}) {
    database->Exec("INSERT INTO CaseInfo (ID, SiteID, IPNO, CaseTypeID, DownloadStatusID, IsDeleted, CreatedBy) "
                   "VALUES ('" + CaseId(n) + "', '250', 'US765432" + std::to_string(n) + "', '99', '0', '0', 'u1')");
  }
  auto held = std::make_shared<testsupport::Gate>();
  site.On({.path = "/patents/US7654321", .query = "cl=en&hl=en"}, Reply::Ok(page).WaitFor(held));
  site.On({.path = "/patents/US7654322", .query = "cl=en&hl=en"}, Reply::Ok(page));
  struct Opening {
    std::shared_ptr<testsupport::Gate> gate;
    ~Opening() { gate->Open(); }
  } opening{held};
  hosttest::StartedProgram first(scratch.path(),
                                 {"download", "--base", work / "a", "--user", "u1", "--all", "--items", "basic"});
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (site.Requests().empty() && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(site.Requests().empty());

  const std::string lockName = brivo::host::ServerLockName(database->Connect(), database->name(), "u1");
  database->Exec("KILL " + database->Query("SELECT IS_USED_LOCK('" + lockName + "')"));
  WaitUntilFree(lockName);
  auto server = std::make_shared<korm::dal::CMySqlDatabase>();
  server->SetConnStr(hosttest::ServerConnectionString(database->name()));
  const brivo::host::DatabaseLocks second = brivo::host::LockDatabases({server}, "U1", "download", work / "b");
  database->Exec("UPDATE CaseInfo SET DownloadStatusID = '2', ModifiedBy = 'U1' WHERE ID = '" + CaseId(2) + "'");

  hosttest::SignalTwice(first.pid(), SIGTERM);
  const hosttest::ProgramResult ended = first.Wait();
  EXPECT_EQ(ended.exitCode, 143) << ended.out << ended.err;
  EXPECT_EQ(database->Query("SELECT DownloadStatusID, ModifiedBy FROM CaseInfo WHERE ID = '" + CaseId(2) + "'"),
            "2|U1");
  EXPECT_EQ(database->Query("SELECT DownloadStatusID FROM CaseInfo WHERE ID = '" + CaseId(1) + "'"), "2");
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
  // Each case is answered with a page about its own patent: a page about
  // another would rightly be refused.
  const auto PageAbout = [&page](const std::string& number) {
    return std::regex_replace(page, std::regex("7654321"), number.substr(2));
  };
  int n = 0;
  for (const auto& owner : owners) {
    for (const char* number : owner.numbers) {
      database->Exec(std::string("INSERT INTO CaseInfo (ID, SiteID, IPNO, CaseTypeID, DownloadStatusID, IsDeleted, "
                                 "CreatedBy) VALUES ('") +
                     CaseId(++n) + "', '250', '" + number + "', '99', '0', '0', '" + owner.user + "')");
      server.On({.path = std::string("/patents/") + number, .query = "cl=en&hl=en"}, Reply::Ok(PageAbout(number)));
    }
  }
  auto held = std::make_shared<testsupport::Gate>();
  server.On({.path = "/patents/US7654321", .query = "cl=en&hl=en"}, Reply::Ok(PageAbout("US7654321")).WaitFor(held));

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

// Runs brivo as each of users at once on bases (one each, or all on the
// first), while the case's page is held: the one run that fetches it holds
// it until the others have ended, or until a second fetch shows they did
// not. ready, when given, lets the runs go together once they all wait.
struct AtOnce {
  std::vector<hosttest::ProgramResult> runs;
  int fetched = 0;
};

AtOnce DownloadAtOnce(const std::vector<std::string>& users, const std::vector<std::string>& bases,
                      testsupport::FixtureServer& server, const std::string& path, const std::string& id,
                      const std::shared_ptr<testsupport::Gate>& held, const std::function<void()>& ready = {}) {
  AtOnce result;
  result.runs.resize(users.size());
  std::vector<std::unique_ptr<testsupport::TempDir>> scratches;
  for (std::size_t i = 0; i < users.size(); ++i) scratches.push_back(std::make_unique<testsupport::TempDir>());
  std::atomic<int> ended{0};
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < users.size(); ++i) {
    threads.emplace_back([&, i] {
      result.runs[i] = hosttest::RunProgram(
          scratches[i]->path(),
          {"download", "--base", bases[i % bases.size()], "--user", users[i], "--items", "basic", id});
      ++ended;
    });
  }
  const auto fetches = [&] {
    int n = 0;
    for (const auto& r : server.Requests()) n += r.path == path ? 1 : 0;
    return n;
  };
  if (ready) ready();
  // Waits for the programs, not for time: the limit only ends a broken run.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < limit &&
         !(ended == static_cast<int>(users.size()) - 1 && fetches() == 1) && fetches() < 2 &&
         ended < static_cast<int>(users.size()))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  held->Open();
  for (std::thread& t : threads) t.join();
  result.fetched = fetches();
  return result;
}

// Users who name one case at the same moment: one run takes it and fetches
// it, the others are refused in one line; the case ends the taker's.
TEST_F(SharedServerDatabase, UsersNamingOneCaseAtOnceFetchItOnce) {
  const std::vector<std::string> users = {"v1", "v2", "v3"};
  std::vector<std::string> bases;
  for (const std::string& user : users) {
    bases.push_back(work / user);
    ASSERT_EQ(MakeHost(bases.back()).code, 0);
  }
  testsupport::FixtureServer server;
  const std::string page = testsupport::ReadFileBytes(testsupport::FixturePath("sites/google/case_intl.html"));
  database->Exec("UPDATE Site SET URL = '" + server.Url("/") + "', ItemInterval = '0' WHERE ID = 250");
  database->Exec("INSERT INTO CaseInfo (ID, SiteID, IPNO, CaseTypeID, DownloadStatusID, IsDeleted, CreatedBy) "
                 "VALUES ('" + CaseId(1) + "', '250', 'US7654321', '99', '0', '0', 'u3')");
  auto held = std::make_shared<testsupport::Gate>();
  server.On({.path = "/patents/US7654321", .query = "cl=en&hl=en"}, Reply::Ok(page).WaitFor(held));

  // The runs read the case together: each waits before it reads until all do.
  const std::string gate = work / "reading";
  const testsupport::ScopedEnv pause("BRIVO_PAUSE_AT", "download-reading:" + gate);
  const auto together = [&] { GoOnTogether(gate, users.size()); };
  const AtOnce at = DownloadAtOnce(users, bases, server, "/patents/US7654321", CaseId(1), held, together);

  EXPECT_EQ(at.fetched, 1);
  std::string taker;
  for (std::size_t i = 0; i < users.size(); ++i) {
    SCOPED_TRACE(users[i]);
    const hosttest::ProgramResult& run = at.runs[i];
    if (run.exitCode == 0) {
      EXPECT_EQ(taker, "") << "taken twice";
      taker = users[i];
      continue;
    }
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_EQ(run.err.rfind("brivo download: case " + CaseId(1) + " is being downloaded by another brivo ", 0), 0u)
        << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
  ASSERT_NE(taker, "");
  EXPECT_EQ(database->Query("SELECT DownloadStatusID, CreatedBy, ModifiedBy FROM CaseInfo WHERE ID = '" + CaseId(1) +
                            "'"),
            "8|" + taker + "|" + taker);
}

// Two base directories naming one SQLite file: while one works on it, the
// other is refused, whatever way its configuration reaches the file, and
// neither leaves a file in the temporary folder.
TEST(SharedSqliteFile, ASecondBaseDirectoryOnOneFileIsRefused) {
  testsupport::TempDir work;
  testsupport::TempDir temporary;
  const char* const oldTemporary = std::getenv("TMPDIR");
  const std::string restore = oldTemporary ? oldTemporary : "";
  ::setenv("TMPDIR", temporary.path().c_str(), 1);
  struct Restore {
    std::function<void()> undo;
    ~Restore() { undo(); }
  } restoreTemporary{[&] {
    if (oldTemporary) {
      ::setenv("TMPDIR", restore.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }};
  const std::string first = work / "first", second = work / "second";
  ASSERT_EQ(RunInProcess({"init", first}).code, 0);
  ASSERT_EQ(RunInProcess({"init", second}).code, 0);
  fs::create_directory_symlink(first + "/Data", work / "linked");
  const std::string file = fs::canonical(first + "/Data/Brivo.db").string();
  const std::string config = testsupport::ReadFileBytes(second + "/Config/Brivo.xml");
  const std::string from = "value=\"Data/Brivo.db\"";
  ASSERT_NE(config.find(from), std::string::npos);

  // Another name of the file itself: a hard link in another folder and a
  // link to the file.
  fs::create_directory(work / "elsewhere");
  fs::create_hard_link(file, work / "elsewhere/Hard.db");
  fs::create_symlink(file, work / "elsewhere/Soft.db");
  const std::string hard = fs::canonical(work / "elsewhere/Hard.db").string();
  const struct {
    std::string named;
    std::string shown;  // the file the refusal names
    bool samePath;      // the holder is named; else the other path is
  } names[] = {{file, file, true},
               {work / "linked/Brivo.db", file, true},
               {work / "second/../first/Data/Brivo.db", file, true},
               {work / "elsewhere/Soft.db", file, true},
               {work / "elsewhere/Hard.db", hard, false}};
  for (const auto& [named, shown, samePath] : names) {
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
      // One line naming the file.
      EXPECT_EQ(refused.err.find('\n'), refused.err.size() - 1) << refused.err;
      if (samePath) {
        EXPECT_NE(refused.err.find("another brivo is working on the database file " + shown + " (process " +
                                   std::to_string(getpid()) + " on "),
                  std::string::npos)
            << refused.err;
        EXPECT_NE(refused.err.find("brivo download in " + first + " as user brivo)"), std::string::npos)
            << refused.err;
      } else {
        EXPECT_NE(refused.err.find("another brivo is working on the database file " + shown +
                                   " (through another path to the same file); wait for it to end"),
                  std::string::npos)
            << refused.err;
      }
    }
    const hosttest::Outcome after = RunInProcess({"download", "--base", second, "--all"});
    EXPECT_EQ(after.code, 0) << after.err;
    EXPECT_NE(after.out.find("No cases to download."), std::string::npos) << after.out;
  }
  EXPECT_TRUE(fs::is_empty(temporary.path()));
}

// On one SQLite file one run works at a time: users who name one case at
// the same moment fetch it once.
TEST(SharedSqliteFile, UsersNamingOneCaseAtOnceFetchItOnce) {
  testsupport::TempDir work;
  const std::string base = work / "base";
  ASSERT_EQ(RunInProcess({"init", base}).code, 0);
  testsupport::FixtureServer server;
  const std::string page = testsupport::ReadFileBytes(testsupport::FixturePath("sites/google/case_intl.html"));
  hosttest::ExecInBase(base, "UPDATE Site SET URL = '" + server.Url("/") + "', ItemInterval = '0' WHERE ID = 250");
  hosttest::ExecInBase(base, "INSERT INTO CaseInfo (ID, SiteID, IPNO, CaseTypeID, DownloadStatusID, IsDeleted, "
                             "CreatedBy) VALUES ('" + CaseId(1) + "', '250', 'US7654321', '99', '0', '0', 'u3')");
  auto held = std::make_shared<testsupport::Gate>();
  server.On({.path = "/patents/US7654321", .query = "cl=en&hl=en"}, Reply::Ok(page).WaitFor(held));
  const std::vector<std::string> users = {"v1", "v2", "v3"};
  const AtOnce at = DownloadAtOnce(users, {base}, server, "/patents/US7654321", CaseId(1), held);
  EXPECT_EQ(at.fetched, 1);
  int taken = 0;
  for (const hosttest::ProgramResult& run : at.runs) {
    taken += run.exitCode == 0 ? 1 : 0;
    if (run.exitCode != 0) {
      EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
      EXPECT_NE(run.err.find("another brivo is working on"), std::string::npos) << run.err;
    }
  }
  EXPECT_EQ(taken, 1);
}

}  // namespace
