// A database tool that holds case rows (SELECT ... FOR UPDATE in an open
// transaction) while a download runs or is stopped: a held row holds back
// only its own case. The start, the hand-out and the worker's save wait
// for it a moment only and leave that case as it was; the pause writes
// every case whose row is free at once, waits for the held ones a moment
// only, all together; each held case is named once, as another session's
// lock, never as a server the run lost, and never in the words of SQL.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "engine/runtime/case_write_gate.h"
#include "tests/host/hooked_site.h"
#include "tests/host/program_run.h"
#include "tests/host/server_database.h"
#include "tests/support/fixture_server.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/wait_until.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int32_t kSite = 20;

std::string CaseId(int n) { return hosttest::NumberedCaseId("4E1D0B0C", n); }

class HeldRow : public ::testing::Test {
 protected:
  void SetUp() override {
    KORM_REQUIRE_MARIADB();
    database.emplace();
    ASSERT_EQ(hosttest::MakeServerHost(base, database->name(), scratch.path()).code, 0);
    database->Exec("UPDATE Site SET MaxThreads = '1', ItemInterval = '0' WHERE ID = " + std::to_string(kSite));
  }
  void AddCases(int cases) const {
    for (int n = 1; n <= cases; ++n) {
      database->Exec("INSERT INTO CaseInfo (ID, SiteID, PubNO, CaseTypeID, DownloadStatusID, IsDeleted, CreatedBy) "
                     "VALUES ('" + CaseId(n) + "', '20', 'WO" + std::to_string(n) + "', '99', '0', '0', 'alice')");
    }
  }
  void TearDown() override { brivo::SetCaseWriteGate(nullptr); }
  // The tool holds the rows of those cases, and no other: one row a
  // statement (a list of IDs may be read through an index that locks every
  // row it passes).
  static void Hold(db::Connection& tool, const std::vector<int>& cases) {
    tool.Execute("START TRANSACTION");
    for (int n : cases) tool.Execute("SELECT ID FROM CaseInfo WHERE ID = '" + CaseId(n) + "' FOR UPDATE");
  }
  std::string State(int n) const {
    return database->Query("SELECT DownloadStatusID FROM CaseInfo WHERE ID = '" + CaseId(n) + "'");
  }
  // How many lines of text name case n as held by another session.
  static int HeldLines(const std::string& text, int n) {
    int lines = 0;
    std::size_t from = 0;
    while (from < text.size()) {
      const std::size_t end = std::min(text.find('\n', from), text.size());
      const std::string line = text.substr(from, end - from);
      if (line.find(CaseId(n)) != std::string::npos &&
          line.find("another database session holds its row") != std::string::npos)
        ++lines;
      from = end + 1;
    }
    return lines;
  }

  testsupport::TempDir work;
  testsupport::TempDir scratch;
  std::string base = work / "alice";
  std::optional<hosttest::OwnServerDatabase> database;
};

// The first case is in its site, the others wait for their turn; a tool
// holds some of the rows when the stop comes. Every free case is paused
// and each held one named once, and the held rows share one wait: the
// stop ends as soon with twenty of them as with one.
TEST_F(HeldRow, AStopPausesEveryFreeCaseAndGivesTheHeldOnesOneWait) {
  const struct {
    const char* name;
    int cases;
    std::vector<int> held;
  } scenes[] = {
      {"one waiting case held", 3, {2}},
      {"the downloading case held", 3, {1}},
      {"six of ten held, the downloading one among them", 10, {1, 2, 3, 4, 5, 6}},
      {"twenty of twenty-four held", 24, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
  };
  // The one wait of a second, with room for a loaded machine: far less
  // than a wait per held row, and less than the stop's end of calls left
  // unanswered (3 s), for the worker's own save of a held case waits that
  // one second too.
  constexpr auto kStopBound = std::chrono::milliseconds(2500);
  for (const auto& scene : scenes) {
    SCOPED_TRACE(scene.name);
    AddCases(scene.cases);
    const db::ConnectionRef tool = database->Connect();
    hosttest::HookedSite site(kSite);
    hosttest::SiteMoments moments;
    std::chrono::steady_clock::time_point signalled;
    moments.during = [&](int n) {
      if (n != 1) return;
      Hold(*tool, scene.held);
      signalled = std::chrono::steady_clock::now();
      std::raise(SIGTERM);
    };
    site.At(moments);
    const hosttest::Outcome o = hosttest::RunInProcess({"download", "--base", base, "--user", "alice", "--all"});
    const auto stopped = std::chrono::steady_clock::now() - signalled;
    site.At({});
    EXPECT_EQ(o.code, 143) << o.out << o.err;
    EXPECT_LT(stopped, kStopBound) << o.out;
    EXPECT_EQ(o.out.find("lost the server"), std::string::npos) << o.out;
    EXPECT_EQ(o.err.find("lost the server"), std::string::npos) << o.err;
    for (int n = 1; n <= scene.cases; ++n) {
      const bool held = std::find(scene.held.begin(), scene.held.end(), n) != scene.held.end();
      const std::string line =
          "Case " + CaseId(n) + " stays as it was, not paused: another database session holds its row";
      const std::size_t named = o.out.find(line);
      EXPECT_EQ(named != std::string::npos, held) << n << "\n" << o.out;
      if (named != std::string::npos) {
        EXPECT_EQ(o.out.find(line, named + 1), std::string::npos) << o.out;
      }
      if (held) {
        EXPECT_NE(State(n), "1") << n;
      } else if (n == 1) {
        // Paused, or finished by the case under way.
        EXPECT_TRUE(State(1) == "1" || State(1) == "8") << State(1);
      } else {
        EXPECT_EQ(State(n), "1") << n;
      }
    }
    EXPECT_EQ(site.Started(), 1);
    tool->Execute("ROLLBACK");
    database->Exec("DELETE FROM CaseInfo");
  }
}

// A second SIGTERM during the pause's wait for the held rows ends the run
// at once, naming the cases it leaves as they were: the one whose page was
// on its way and a waiting one, both held by the tool. The free one is
// paused.
TEST_F(HeldRow, ASecondSignalDuringTheWaitNamesTheCasesItLeaves) {
  testsupport::FixtureServer pages;
  const std::string page = testsupport::ReadFileBytes(testsupport::FixturePath("sites/google/case_intl.html"));
  database->Exec("UPDATE Site SET URL = '" + pages.Url("/") + "', MaxThreads = '1', ItemInterval = '0' WHERE ID = 250");
  for (int n = 1; n <= 3; ++n) {
    database->Exec("INSERT INTO CaseInfo (ID, SiteID, IPNO, CaseTypeID, DownloadStatusID, IsDeleted, CreatedBy) "
                   "VALUES ('" + CaseId(n) + "', '250', 'US765432" + std::to_string(n) + "', '99', '0', '0', "
                   "'alice')");
  }
  auto gate = std::make_shared<testsupport::Gate>();
  pages.On({.path = "/patents/US7654321", .query = "cl=en&hl=en"}, testsupport::Reply::Ok(page).WaitFor(gate));
  struct Opening {
    std::shared_ptr<testsupport::Gate> gate;
    ~Opening() { gate->Open(); }
  } opening{gate};
  hosttest::StartedProgram run(scratch.path(),
                               {"download", "--base", base, "--user", "alice", "--all", "--items", "basic"});
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (pages.Requests().empty() && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(pages.Requests().empty());
  const db::ConnectionRef tool = database->Connect();
  Hold(*tool, {1, 2});
  ::kill(run.pid(), SIGTERM);
  // The free case is paused first; the wait for the held ones lasts a second.
  while (State(3) != "1" && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ::kill(run.pid(), SIGTERM);
  const hosttest::ProgramResult ended = run.Wait();
  EXPECT_EQ(ended.exitCode, 143) << ended.out << ended.err;
  for (int n : {1, 2}) {
    const std::string line =
        "Case " + CaseId(n) + " stays as it was, not paused: another database session holds its row";
    const std::size_t named = ended.out.find(line);
    EXPECT_NE(named, std::string::npos) << n << "\n" << ended.out;
    if (named != std::string::npos) {
      EXPECT_EQ(ended.out.find(line, named + 1), std::string::npos) << ended.out;
    }
  }
  EXPECT_EQ(State(1), "2");
  EXPECT_EQ(State(2), "0");
  EXPECT_EQ(State(3), "1");
  tool->Execute("ROLLBACK");
}

// A row held while no signal comes, before the start or while the run
// goes on, holds back its own case only: the start writes every other
// case, the hand-out passes on to the next case, the worker's save of a
// case in progress leaves that case as it was; each waits for the row a
// second, is named once, in words, and the others finish. The statements'
// time-out is short, so that a wait without a bound would show as its
// failure within the test.
TEST_F(HeldRow, ARowHeldDuringARunHoldsBackOnlyItsOwnCase) {
  enum class When { kBeforeTheStart, kWhileWaiting, kInProgress };
  const struct {
    const char* name;
    int cases;
    int threads;
    When when;
    int held;
    std::string state;  // the held case's, as it was left
    const char* words;
  } scenes[] = {
      {"a waiting case held before the start", 12, 3, When::kBeforeTheStart, 5, "0", "was not started"},
      {"a waiting case held while the run goes on", 3, 1, When::kWhileWaiting, 2, "0", "was not started"},
      {"the case in progress held", 3, 1, When::kInProgress, 1, "2", "stays as it was, its download not saved"},
  };
  hosttest::AddDatabaseParameters(base, {{"CommandTimeout", "3"}});
  for (const auto& scene : scenes) {
    SCOPED_TRACE(scene.name);
    AddCases(scene.cases);
    database->Exec("UPDATE Site SET MaxThreads = '" + std::to_string(scene.threads) + "' WHERE ID = " +
                   std::to_string(kSite));
    const db::ConnectionRef tool = database->Connect();
    if (scene.when == When::kBeforeTheStart) Hold(*tool, {scene.held});
    hosttest::HookedSite site(kSite);
    hosttest::SiteMoments moments;
    moments.during = [&](int n) {
      if (n == 1 && scene.when != When::kBeforeTheStart) Hold(*tool, {scene.held});
    };
    site.At(moments);
    const auto began = std::chrono::steady_clock::now();
    const hosttest::Outcome o = hosttest::RunInProcess({"download", "--base", base, "--user", "alice", "--all"});
    const auto took = std::chrono::steady_clock::now() - began;
    site.At({});
    tool->Execute("ROLLBACK");
    EXPECT_EQ(o.code, 1) << o.out << o.err;
    EXPECT_EQ(HeldLines(o.out, scene.held), 1) << o.out;
    EXPECT_NE(o.out.find("Case " + CaseId(scene.held) + " " + scene.words), std::string::npos) << o.out;
    for (const char* word : {"IS_USED_LOCK", "UPDATE ", "max_statement_time", "lost the server", "did not start"}) {
      EXPECT_EQ(o.out.find(word), std::string::npos) << word << "\n" << o.out;
      EXPECT_EQ(o.err.find(word), std::string::npos) << word << "\n" << o.err;
    }
    EXPECT_NE(o.err.find("not every case was finished"), std::string::npos) << o.err;
    // One wait of a second, not the statements' time-out, whatever the cases.
    EXPECT_LT(took, std::chrono::seconds(20));
    EXPECT_EQ(State(scene.held), scene.state);
    for (int n = 1; n <= scene.cases; ++n) {
      if (n != scene.held) {
        EXPECT_EQ(State(n), "8") << n;
      }
    }
    EXPECT_EQ(site.Started(), scene.cases - (scene.held == 1 ? 0 : 1));
    database->Exec("DELETE FROM CaseInfo");
  }
}

// The worker's save of the case in progress waits on its row, which a tool
// holds, when SIGTERM comes: the wait is a lock's, not a server's that does
// not answer. The free cases are paused, the held one named once and left
// as it was, within the stop's one wait for held rows.
TEST_F(HeldRow, ASaveWaitingOnAHeldRowAtTheSignalIsNamedNotTakenForALostServer) {
  AddCases(3);
  const db::ConnectionRef tool = database->Connect();
  hosttest::HookedSite site(kSite);
  hosttest::SiteMoments moments;
  std::chrono::steady_clock::time_point signalled;
  std::thread signal;
  moments.loaded = [&](int n) {
    if (n != 1) return;
    Hold(*tool, {1});
    signal = std::thread([&] {
      // Once the save waits for the row.
      testsupport::WaitUntil([&] {
        return database->Query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID <> CONNECTION_ID() "
                               "AND INFO LIKE '%UPDATE CaseInfo%" + CaseId(1) + "%'") != "0";
      });
      signalled = std::chrono::steady_clock::now();
      std::raise(SIGTERM);
    });
  };
  site.At(moments);
  const hosttest::Outcome o = hosttest::RunInProcess({"download", "--base", base, "--user", "alice", "--all"});
  const auto stopped = std::chrono::steady_clock::now() - signalled;
  if (signal.joinable()) signal.join();
  site.At({});
  tool->Execute("ROLLBACK");
  EXPECT_EQ(o.code, 143) << o.out << o.err;
  EXPECT_EQ(o.out.find("lost the server"), std::string::npos) << o.out;
  EXPECT_EQ(o.err.find("lost the server"), std::string::npos) << o.err;
  EXPECT_LT(stopped, std::chrono::milliseconds(2500)) << o.out;
  EXPECT_EQ(HeldLines(o.out, 1), 1) << o.out;
  EXPECT_EQ(State(1), "2");
  EXPECT_EQ(State(2), "1");
  EXPECT_EQ(State(3), "1");
}

}  // namespace
