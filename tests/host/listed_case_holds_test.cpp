// brivo list on a server database shared by several hosts: a list run
// holds each case it stores or fetches as a download does, so another
// user's download or case delete of it is refused while the run lives, and
// a case another run holds is left to that run (neither written nor
// fetched, and named); hosts walking one result page at the same moment
// store each number once, through the number hold case add takes.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "dal/dialects/my_sql_database.h"
#include "host/database_lock.h"
#include "host/server_lock.h"
#include "platform/com/error.h"
#include "tests/host/go_on_together.h"
#include "tests/host/program_run.h"
#include "tests/host/server_database.h"
#include "tests/support/fixture_server.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace {

using testsupport::Reply;
using testsupport::WaitUntil;

// The cases of the result page: each number, as the site stores it, and
// what the address of its case page holds.
struct Listed {
  const char* number;
  const char* page;
};
const Listed kListed[] = {{"7000001", "&s1=7,000,001."}, {"6999999", "&s1=6,999,999."}};

class ListedCaseHolds : public ::testing::Test {
 protected:
  void SetUp() override {
    KORM_REQUIRE_MARIADB();
    database = std::make_unique<hosttest::OwnServerDatabase>();
    for (const char* user : {"pat", "quinn"})
      ASSERT_EQ(hosttest::MakeServerHost(work / user, database->name(), scratch.path()).code, 0);
    database->Exec("UPDATE SystemConfig SET Value = '" + server.Url("") + "' WHERE NameE = 'USPatFTServer'");
    database->Exec("UPDATE Site SET MaxThreads = '2', ItemInterval = '0' WHERE ID = 30");
    server.On({.path = "/results.html"},
              Reply::Ok(testsupport::ReadFileBytes(testsupport::FixturePath("sites/us_patft/results_2.html"))));
    // Every fetch of a case waits until the test lets it go.
    server.On({.path = "/netacgi/nph-Parser"},
              Reply::Ok(testsupport::ReadFileBytes(testsupport::FixturePath("sites/us_patft/case.html")))
                  .WaitFor(held));
  }
  void TearDown() override {
    if (held) held->Open();
  }

  std::vector<std::string> ListArgs(const std::string& user) const {
    return {"list", "--base",  work / user,       "--user", user, "--site", "30", "--query", "Widgets of " + user,
            "--items", "basic", "--url", server.Url("/results.html")};
  }
  // How often the site was asked for the case.
  int Fetches(const Listed& listed) const {
    int n = 0;
    for (const auto& r : server.Requests())
      n += r.path != "/results.html" && ("&" + r.query + "&").find(listed.page) != std::string::npos;
    return n;
  }
  // What the site was asked, for a failure's message.
  std::string Asked() const {
    std::string asked;
    for (const auto& r : server.Requests()) asked += r.path + "?" + r.query + "\n";
    return asked;
  }
  // Waits for the programs, not for time: the limit only ends a broken run.
  std::string CaseOf(const std::string& number) const {
    return database->Query("SELECT ID FROM CaseInfo WHERE SiteID = '30' AND IPNO = '" + number + "'");
  }

  testsupport::TempDir work;
  testsupport::TempDir scratch;
  std::unique_ptr<hosttest::OwnServerDatabase> database;
  testsupport::FixtureServer server;
  std::shared_ptr<testsupport::Gate> held = std::make_shared<testsupport::Gate>();
};

// Two hosts walk one page at the same moment: both set up their walks and
// go on together (a table held to make them wait would now be refused
// within a second), each number is stored once, fetched once, and the host
// that met the other's case names it as download would and leaves it.
TEST_F(ListedCaseHolds, HostsWalkingOnePageAtOnceStoreEachNumberOnce) {
  const std::string gate = work / "walking";
  const testsupport::ScopedEnv pause("BRIVO_PAUSE_AT", "list-setting-up:" + gate);
  testsupport::TempDir patScratch, quinnScratch;
  hosttest::StartedProgram pat(patScratch.path(), ListArgs("pat"));
  hosttest::StartedProgram quinn(quinnScratch.path(), ListArgs("quinn"));
  hosttest::GoOnTogether(gate, 2);
  // Both walks end while the fetches wait: each run still holds its cases.
  const auto walked = [](const testsupport::TempDir& dir) {
    return testsupport::ReadFileBytes(dir / "stdout.txt").find("Cases collected:") != std::string::npos;
  };
  EXPECT_TRUE(WaitUntil([&] { return walked(patScratch) && walked(quinnScratch); }));
  held->Open();
  const hosttest::ProgramResult runs[] = {pat.Wait(), quinn.Wait()};

  EXPECT_EQ(database->Query("SELECT COUNT(*) FROM CaseInfo WHERE SiteID = '30'"), "2");
  // A host that met the other's case held names it and fails.
  for (const hosttest::ProgramResult& run : runs) {
    if (run.err.find("is being downloaded by another brivo") != std::string::npos) {
      EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    }
  }
  for (const Listed& listed : kListed) {
    SCOPED_TRACE(listed.number);
    EXPECT_EQ(database->Query(std::string("SELECT COUNT(*) FROM CaseInfo WHERE IPNO = '") + listed.number + "'"), "1");
    EXPECT_EQ(Fetches(listed), 1);
  }
}

// While pat's list run fetches a case, quinn's download and case delete of
// it are refused; the case stays pat's run's.
TEST_F(ListedCaseHolds, ACaseAListRunFetchesIsRefusedToOthers) {
  testsupport::TempDir patScratch;
  hosttest::StartedProgram pat(patScratch.path(), ListArgs("pat"));
  ASSERT_TRUE(WaitUntil([&] { return Fetches(kListed[0]) + Fetches(kListed[1]) > 0; })) << Asked();
  for (const Listed& listed : kListed) {
    SCOPED_TRACE(listed.number);
    const std::string id = CaseOf(listed.number);
    ASSERT_FALSE(id.empty());
    const struct {
      std::vector<std::string> args;
      const char* says;
    } others[] = {
        {{"download", "--base", work / "quinn", "--user", "quinn", "--items", "basic", id}, "brivo download: case "},
        {{"case", "delete", "--base", work / "quinn", "--user", "quinn", id}, "brivo case delete: case "},
    };
    for (const auto& other : others) {
      const hosttest::ProgramResult run = hosttest::RunProgram(scratch.path(), other.args);
      EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
      EXPECT_EQ(run.err.rfind(other.says + id + " is being downloaded by another brivo of user pat on ", 0), 0u)
          << run.err;
    }
    EXPECT_EQ(database->Query("SELECT COUNT(*) FROM CaseInfo WHERE ID = '" + id + "'"), "1");
  }
  held->Open();
  const hosttest::ProgramResult run = pat.Wait();
  for (const Listed& listed : kListed) EXPECT_EQ(Fetches(listed), 1) << listed.number;
  EXPECT_EQ(database->Query("SELECT DISTINCT ModifiedBy FROM CaseInfo WHERE SiteID = '30'"), "pat") << run.out;
}

// A case quinn's download holds is left to it by pat's list run: neither
// written nor fetched.
TEST_F(ListedCaseHolds, AListedCaseAnotherRunHoldsIsLeftToIt) {
  const std::string id = hosttest::NumberedCaseId("11574001", 1);
  database->Exec("INSERT INTO CaseInfo (ID, SiteID, IPNO, CaseTypeID, DownloadStatusID, IsDeleted, CreatedBy, URL) "
                 "VALUES ('" + id + "', '30', '" + kListed[0].number + "', '99', '0', '0', 'quinn', '" +
                 server.Url("/netacgi/nph-Parser?Sect1=PTO1&r=1&f=G&s1=7,000,001.PN.") + "')");
  testsupport::TempDir quinnScratch;
  hosttest::StartedProgram quinn(quinnScratch.path(),
                                 {"download", "--base", work / "quinn", "--user", "quinn", "--items", "basic", id});
  ASSERT_TRUE(WaitUntil([&] { return Fetches(kListed[0]) > 0; }));
  const std::string modified = database->Query("SELECT ModifiedOn FROM CaseInfo WHERE ID = '" + id + "'");

  testsupport::TempDir patScratch;
  hosttest::StartedProgram pat(patScratch.path(), ListArgs("pat"));
  EXPECT_TRUE(WaitUntil([&] {
    return testsupport::ReadFileBytes(patScratch / "stdout.txt").find("Cases collected:") != std::string::npos;
  }));
  EXPECT_EQ(database->Query("SELECT ModifiedOn FROM CaseInfo WHERE ID = '" + id + "'"), modified);
  EXPECT_EQ(Fetches(kListed[0]), 1);
  held->Open();
  const hosttest::ProgramResult run = quinn.Wait();
  const hosttest::ProgramResult listed = pat.Wait();
  EXPECT_EQ(Fetches(kListed[0]), 1) << run.out << run.err << listed.out << listed.err;
  // Named in download's words where the walk would have written it.
  if (listed.err.find("brivo list: case " + id + " is being downloaded by another brivo") != std::string::npos) {
    EXPECT_EQ(listed.exitCode, 1);
  }
  EXPECT_EQ(database->Query("SELECT COUNT(*) FROM CaseInfo WHERE IPNO = '" + std::string(kListed[0].number) + "'"), "1");
}

// pat's list run loses its lock while it fetches (its lock session ended)
// and quinn's run takes one of its cases and ends it meanwhile: pat's run
// writes nothing over quinn's row, and names the lost lock instead of a
// summary of Finished cases (exit 1).
TEST_F(ListedCaseHolds, AListRunThatLostACaseWritesNothingOfItAndSaysSo) {
  testsupport::TempDir patScratch;
  hosttest::StartedProgram pat(patScratch.path(), ListArgs("pat"));
  ASSERT_TRUE(WaitUntil([&] { return Fetches(kListed[0]) > 0; }));
  const std::string id = CaseOf(kListed[0].number);
  ASSERT_FALSE(id.empty());
  auto server = std::make_shared<korm::dal::CMySqlDatabase>();
  server->SetConnStr(hosttest::ServerConnectionString(database->name()));
  const std::string patLock = brivo::host::ServerLockName(database->Connect(), database->name(), "pat");
  testsupport::TempDir quinnBase;
  bool taken = false;
  // pat's keepalive may take its lock back first: its new session is ended too.
  for (int tries = 0; tries < 500 && !taken; ++tries) {
    const std::string holder = database->Query("SELECT IFNULL(IS_USED_LOCK('" + patLock + "'), 0)");
    if (holder != "0") {
      try {
        database->Exec("KILL " + holder);
      } catch (const com::ComError&) {  // a session that ended by itself meanwhile
      }
    }
    // The server frees the locks a moment after it has seen the session end.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    try {
      brivo::host::DatabaseLocks quinn =
          brivo::host::LockDatabases({server}, "quinn", "download", quinnBase.path());
      if (quinn.HoldCase(id, "pat").empty()) {
        database->Exec("UPDATE CaseInfo SET DownloadStatusID = '3', ErrInfo = 'quinn', ModifiedBy = 'quinn' "
                       "WHERE ID = '" + id + "'");
        taken = true;
      }
    } catch (const std::runtime_error&) {  // pat's run held it again: once more
    }
  }
  ASSERT_TRUE(taken);
  held->Open();
  const hosttest::ProgramResult run = pat.Wait();
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_EQ(run.err.rfind("brivo list: this run lost its lock on ", 0), 0u) << run.err;
  EXPECT_EQ(run.out.find("Summary:"), std::string::npos) << run.out;
  EXPECT_EQ(database->Query("SELECT DownloadStatusID, ErrInfo, ModifiedBy FROM CaseInfo WHERE ID = '" + id + "'"),
            "3|quinn|quinn");
}

}  // namespace
