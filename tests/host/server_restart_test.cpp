// A MariaDB server that goes away while a download runs, on a private server
// of this suite's own (the other suites' server stays up): restarted while
// the adapter starts (its settings are read), in the middle of a case
// (before the case is read) or between two cases, the run waits for it
// wherever it meets it gone and finishes every case once, none in error;
// one that stays away ends the run with one line naming the server and its
// error, exit 1, no case written after. A run once it is back finishes the
// rest, fetching again only the case that was under way. A server that
// stays away past a worker's wait while it reads its next case, and comes
// back, leaves that case paused, not in error, and the run's last line
// names the states its cases are at.

#include <gtest/gtest.h>
#include <signal.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "dal/dialects/my_sql_database.h"
#include "engine/runtime/case_write_gate.h"
#include "host/database_lock.h"
#include "tests/host/hooked_site.h"
#include "tests/host/program_run.h"
#include "tests/host/own_server_suite.h"
#include "tests/host/server_database.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/scoped_signal.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int32_t kSite = 20;

std::string CaseId(int n) { return hosttest::NumberedCaseId("5E2FE200", n); }

// The engine's clock, sped up. It stands still while the test restarts the
// server, and its sleeps wait for the restart to end, so a restart costs
// none of the run's bound for its server however long it lasts in real
// time. Fast, but not so fast that a refused try on a busy machine counts
// for much of the wait's bound.
class RestartClock : public testsupport::FastClock {
 public:
  static constexpr int kSpeed = 50;
  RestartClock() : FastClock(kSpeed) {}
  std::chrono::system_clock::time_point Now() const override { return FastClock::Now() - Stood(); }
  std::chrono::steady_clock::time_point Monotonic() const override {
    return FastClock::Monotonic() - std::chrono::duration_cast<std::chrono::steady_clock::duration>(Stood());
  }
  uint32_t TickCount() const override {
    return FastClock::TickCount() -
           static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Stood()).count());
  }
  void Sleep(std::chrono::milliseconds duration) override {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return !restarting_; });
    }
    FastClock::Sleep(duration);
  }
  void Restarting(bool restarting) {
    {
      const std::lock_guard lock(mutex_);
      const auto now = std::chrono::steady_clock::now();
      if (restarting && !restarting_) since_ = now;
      if (!restarting && restarting_) stood_ += now - since_;
      restarting_ = restarting;
    }
    changed_.notify_all();
  }

 private:
  // The clock's time the restarts took.
  std::chrono::system_clock::duration Stood() const {
    const std::lock_guard lock(mutex_);
    const auto real = stood_ + (restarting_ ? std::chrono::steady_clock::now() - since_
                                            : std::chrono::steady_clock::duration::zero());
    return std::chrono::duration_cast<std::chrono::system_clock::duration>(real * kSpeed);
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool restarting_ = false;
  std::chrono::steady_clock::time_point since_;
  std::chrono::steady_clock::duration stood_{0};
};

// The engine's clock, sped up for one thread (the one whose wait for the
// server is to run out) while the server is away; the others' sleeps wait
// until it is back, so theirs do not.
class HurriedClock : public testsupport::FastClock {
 public:
  HurriedClock() : FastClock(50) {}
  void Sleep(std::chrono::milliseconds duration) override {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return !away_ || std::this_thread::get_id() == hurried_; });
    }
    FastClock::Sleep(duration);
  }
  // From now on the calling thread alone sleeps while the server is away.
  void Away() {
    const std::lock_guard lock(mutex_);
    away_ = true;
    hurried_ = std::this_thread::get_id();
  }
  void Back() {
    {
      const std::lock_guard lock(mutex_);
      away_ = false;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool away_ = false;
  std::thread::id hurried_;
};

class ServerRestart : public hosttest::OwnServerSuite<ServerRestart> {
 protected:
  void SetUp() override {
    KORM_REQUIRE_MARIADB();
    ASSERT_TRUE(server_.running) << "the suite's own server did not start";
    database.emplace(server_);
    site.emplace(kSite);
    ASSERT_EQ(hosttest::MakeServerHost(base, database->name(), scratch.path(), server_).code, 0);
    database->Exec("UPDATE Site SET MaxThreads = '1', ItemInterval = '0' WHERE ID = " + std::to_string(kSite));
    for (int n = 1; n <= 3; ++n) {
      database->Exec("INSERT INTO CaseInfo (ID, SiteID, PubNO, CaseTypeID, DownloadStatusID, IsDeleted, CreatedBy) "
                     "VALUES ('" + CaseId(n) + "', '20', 'WO" + std::to_string(n) + "', '99', '0', '0', 'alice')");
    }
  }
  void TearDown() override {
    Resumed();
    // A run that lost its server leaves its refusing gate behind.
    brivo::SetCaseWriteGate(nullptr);
    if (!server_.running) return;
    if (halted) {
      EXPECT_EQ(Script("resume"), 0);
    }
    site.reset();
    database.reset();
  }

  // Stops the server; when it comes back, starts it again while the run
  // goes on (Resumed waits for that).
  void Restart(bool back) {
    clock.Restarting(back);
    ASSERT_EQ(Script("halt"), 0);
    halted = true;
    if (back) resuming = std::thread([this] { Resume(); });
  }
  void Resume() {
    EXPECT_EQ(Script("resume"), 0);
    halted = false;
    clock.Restarting(false);
  }
  void Resumed() {
    if (resuming.joinable()) resuming.join();
  }

  std::string States() const {
    return database->Query("SELECT DownloadStatusID FROM CaseInfo WHERE PubNO LIKE 'WO%' ORDER BY ID");
  }

  testsupport::TempDir work;
  testsupport::TempDir scratch;
  std::string base = work / "alice";
  std::optional<hosttest::OwnServerDatabase> database;
  std::optional<hosttest::HookedSite> site;
  RestartClock clock;
  std::atomic<bool> halted{false};
  std::thread resuming;
};

enum class Moment { kBeforeFirstCase, kMidCase, kBetweenCases };

TEST_F(ServerRestart, ARunWaitsForItsServerAndEndsWhenItStaysAway) {
  const struct {
    const char* name;
    Moment moment;
    bool back;
    // The case the run may have had under way when it met the server gone,
    // 0 for none.
    int inFlight;
  } cases[] = {
      {"restarted while the adapter starts", Moment::kBeforeFirstCase, true, 0},
      {"restarted in the middle of the second case", Moment::kMidCase, true, 0},
      {"restarted between the first and second case", Moment::kBetweenCases, true, 0},
      {"gone before the first case", Moment::kBeforeFirstCase, false, 0},
      {"gone in the middle of the second case", Moment::kMidCase, false, 2},
      // The second case was handed out with the end of the first.
      {"gone between the first and second case", Moment::kBetweenCases, false, 2},
  };
  const std::string where = "the database " + database->name() + " on 127.0.0.1:" + std::to_string(server_.port);
  testsupport::ScopedClock scoped{clock};
  // Ctrl-\ at its default, as at a terminal.
  const testsupport::ScopedSignal quitAsAtATerminal(SIGQUIT, SIG_DFL);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    database->Exec("UPDATE CaseInfo SET DownloadStatusID = '0' WHERE PubNO LIKE 'WO%'");
    site->Reset();
    bool once = false;
    // The run goes on while the server restarts: it meets it gone wherever
    // it goes on.
    const auto restartOnce = [&] {
      if (once) return;
      once = true;
      Restart(c.back);
    };
    hosttest::SiteMoments moments;
    if (c.moment == Moment::kBeforeFirstCase) moments.start = restartOnce;
    if (c.moment == Moment::kMidCase) moments.during = [&](int n) { if (n == 2) restartOnce(); };
    if (c.moment == Moment::kBetweenCases) moments.after = [&](int n) { if (n == 1) restartOnce(); };
    site->At(moments);
    const hosttest::Outcome o = hosttest::RunInProcess({"download", "--base", base, "--user", "alice", "--all"});
    site->At({});
    Resumed();
    ASSERT_TRUE(once);
    if (c.back) {
      EXPECT_EQ(o.code, 0) << o.out << o.err;
      EXPECT_EQ(o.err, "");
      EXPECT_EQ(States(), "8,8,8");
      for (int n = 1; n <= 3; ++n) EXPECT_EQ(site->Fetched()[CaseId(n)], 1) << n;
      continue;
    }
    // One line naming the server and its error; no summary of cases the
    // run could not read.
    EXPECT_EQ(o.code, 1) << o.out << o.err;
    EXPECT_EQ(o.err.rfind("brivo download: this run lost the server of " + where + ": it did not answer for ", 0), 0u)
        << o.err;
    EXPECT_NE(o.err.find("Can't connect"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
    EXPECT_EQ(o.out.find("Summary:"), std::string::npos) << o.out;
    Resume();
    const std::map<std::string, int> first = site->Fetched();

    // A run once the server is back finishes the rest; only the case under
    // way at the loss may be fetched twice.
    brivo::SetCaseWriteGate(nullptr);
    site->Reset();
    const hosttest::Outcome again = hosttest::RunInProcess({"download", "--base", base, "--user", "alice", "--all"});
    EXPECT_EQ(again.code, 0) << again.out << again.err;
    EXPECT_EQ(States(), "8,8,8");
    for (int n = 1; n <= 3; ++n) {
      const auto it = first.find(CaseId(n));
      const int times = (it == first.end() ? 0 : it->second) + site->Fetched()[CaseId(n)];
      if (n == c.inFlight) {
        EXPECT_LE(times, 2) << n;
      } else {
        EXPECT_EQ(times, 1) << n;
      }
    }
  }
}

TEST_F(ServerRestart, AServerAwayPastTheWaitForACasesRowLeavesNoCaseInError) {
  HurriedClock hurried;
  testsupport::ScopedClock scoped{hurried};
  database->Exec("UPDATE CaseInfo SET DownloadStatusID = '0' WHERE PubNO LIKE 'WO%'");
  hosttest::SiteMoments moments;
  // Gone as the worker reads its second case; back once that read gave up.
  moments.during = [&](int n) {
    if (n != 2) return;
    hurried.Away();
    ASSERT_EQ(Script("halt"), 0);
    halted = true;
  };
  moments.loaded = [&](int n) {
    if (n != 2) return;
    EXPECT_EQ(Script("resume"), 0);
    halted = false;
    hurried.Back();
  };
  site->At(moments);
  const hosttest::Outcome o = hosttest::RunInProcess({"download", "--base", base, "--user", "alice", "--all"});
  site->At({});
  hurried.Back();
  // Past the run's one bound the run has lost its server, though it came
  // back: it stops with the one line naming the server, and the case whose
  // read gave up is left for a later run, never in error.
  EXPECT_EQ(o.code, 1) << o.out << o.err;
  EXPECT_EQ(o.err.rfind("brivo download: this run lost the server of ", 0), 0u) << o.err;
  const std::string states = States();
  EXPECT_EQ(states.substr(0, 2), "8,") << states;
  EXPECT_EQ(states.find('3'), std::string::npos) << states;

  // A later run takes the cases left.
  site->Reset();
  const hosttest::Outcome again = hosttest::RunInProcess({"download", "--base", base, "--user", "alice", "--all"});
  EXPECT_EQ(again.code, 0) << again.out << again.err;
  EXPECT_EQ(States(), "8,8,8");
  EXPECT_EQ(site->Started(), 2);
}

// The run keeps its connections through a restart: the sessions it kept
// are found ended and each is opened once anew, so the connections the
// server takes after its restart do not grow with the cases still to do.
TEST_F(ServerRestart, ARestartCostsTheRunItsConnectionsOnceNotPerCase) {
  testsupport::ScopedClock scoped{clock};
  constexpr int kCases = 8;
  for (int n = 4; n <= kCases; ++n) {
    database->Exec("INSERT INTO CaseInfo (ID, SiteID, PubNO, CaseTypeID, DownloadStatusID, IsDeleted, CreatedBy) "
                   "VALUES ('" + CaseId(n) + "', '20', 'WO" + std::to_string(n) + "', '99', '0', '0', 'alice')");
  }
  hosttest::SiteMoments moments;
  moments.after = [&](int n) {
    if (n == 1) Restart(true);
  };
  site->At(moments);
  const hosttest::Outcome o = hosttest::RunInProcess({"download", "--base", base, "--user", "alice", "--all"});
  site->At({});
  Resumed();
  EXPECT_EQ(o.code, 0) << o.out << o.err;
  EXPECT_EQ(site->Started(), kCases);
  for (const auto& [id, times] : site->Fetched()) EXPECT_EQ(times, 1) << id;
  EXPECT_EQ(database->Query("SELECT COUNT(*) FROM CaseInfo WHERE PubNO LIKE 'WO%' AND DownloadStatusID <> '8'"), "0");
  // Since the server started again: the run's threads' sessions (the
  // controller's with its look at the cases, the adapter's, the lock's),
  // the summary's, the script's and this test's looks; far below one per
  // case still to do.
  const int connections = std::stoi(database->Query(
      "SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = 'CONNECTIONS'"));
  EXPECT_LE(connections, 10);
}

// Every session of the run ends under it (another session's KILL of its
// connections, a server restart) and a signal comes once the server
// answers again, at once or a moment later: the stop opens its sessions
// anew, takes the run's locks back and pauses every case, and ends as the
// signal asks; nothing says the server was lost, for it answered.
TEST_F(ServerRestart, AStopAfterTheRunsSessionsEndedPausesEveryCase) {
  enum class Ended { kKilled, kRestarted };
  const struct {
    const char* name;
    Ended ended;
    int signal;
    int code;
    std::chrono::milliseconds after;
  } cases[] = {
      {"killed, SIGINT at once", Ended::kKilled, SIGINT, 130, std::chrono::milliseconds(0)},
      {"killed, SIGINT a moment later", Ended::kKilled, SIGINT, 130, std::chrono::milliseconds(300)},
      {"killed, SIGTERM at once", Ended::kKilled, SIGTERM, 143, std::chrono::milliseconds(0)},
      {"restarted, SIGINT at once", Ended::kRestarted, SIGINT, 130, std::chrono::milliseconds(0)},
      {"restarted, SIGHUP a moment later", Ended::kRestarted, SIGHUP, 129, std::chrono::milliseconds(300)},
      {"killed, SIGQUIT two seconds later", Ended::kKilled, SIGQUIT, 131, std::chrono::milliseconds(2000)},
      {"restarted, SIGINT two seconds later", Ended::kRestarted, SIGINT, 130, std::chrono::milliseconds(2000)},
  };
  testsupport::ScopedClock scoped{clock};
  // Ctrl-\ at its default, as at a terminal.
  const testsupport::ScopedSignal quitAsAtATerminal(SIGQUIT, SIG_DFL);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    database->Exec("UPDATE CaseInfo SET DownloadStatusID = '0' WHERE PubNO LIKE 'WO%'");
    site->Reset();
    hosttest::SiteMoments moments;
    moments.during = [&](int n) {
      if (n != 1) return;
      if (c.ended == Ended::kKilled) {
        hosttest::KillOtherSessions(*database);
      } else {
        Restart(true);
        Resumed();
      }
      std::this_thread::sleep_for(c.after);
      std::raise(c.signal);
    };
    site->At(moments);
    const hosttest::Outcome o = hosttest::RunInProcess({"download", "--base", base, "--user", "alice", "--all"});
    site->At({});
    Resumed();
    EXPECT_EQ(o.code, c.code) << o.out << o.err;
    EXPECT_EQ(o.err.find("lost"), std::string::npos) << o.err;
    EXPECT_NE(o.out.find("Summary:"), std::string::npos) << o.out;
    // The case under way paused, or finished by its worker; the others paused.
    const std::string states = States();
    EXPECT_TRUE(states == "1,1,1" || states == "8,1,1") << states << "\n" << o.out << o.err;
    EXPECT_EQ(site->Started(), 1);
  }
}

}  // namespace

namespace {

// A second host of a user, or of another user, as far as its locks go.
class RestartedLocks : public ServerRestart {
 protected:
  void SetUp() override {
    ServerRestart::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    server->SetConnStr(hosttest::ServerConnectionString(database->name(), server_));
  }
  // Empty when the host of user took its lock, else the refusal.
  std::string TakeFor(const std::string& user, std::optional<brivo::host::DatabaseLocks>& taken) {
    try {
      taken.emplace(brivo::host::LockDatabases({server}, user, "download", (work / "other-") + user));
      return {};
    } catch (const std::runtime_error& e) {
      return e.what();
    }
  }
  // bob's host names the case, as `download ID` holds it: empty when held.
  std::string BobHolds(const std::string& id) {
    std::optional<brivo::host::DatabaseLocks> bob;
    if (std::string refusal = TakeFor("bob", bob); !refusal.empty()) return refusal;
    return bob->HoldCases({{id, "alice"}});
  }
  std::string Where() const {
    return "the database " + database->name() + " on 127.0.0.1:" + std::to_string(server_.port);
  }
  // The server connection that holds user's lock, "0" for none.
  std::string LockHolder(const std::string& user) const {
    const db::ConnectionRef conn = database->Connect();
    return database->Query("SELECT IFNULL(IS_USED_LOCK('" +
                           brivo::host::ServerLockName(conn, database->name(), user) + "'), 0)");
  }

  std::shared_ptr<korm::dal::CMySqlDatabase> server = std::make_shared<korm::dal::CMySqlDatabase>();
};

// A run holds alice's lock and her case; the server restarts, which frees
// both, and the run has not checked them since. A second host of alice, or
// bob naming the case, is refused, naming the run as one whose connection
// the restart ended, until the run took its locks back (then refused as by
// any live host); once the run's last check is older than the keepalive's
// bound, its locks are anyone's, and the run finds them lost.
TEST_F(RestartedLocks, ALockARestartFreedStaysTheLiveRunsUntilItTakesItBack) {
  const std::string restarted = ", which a restart of the server ended; that run has not taken its locks back yet";
  const std::string aliceRefused = "another brivo of user alice is working on " + Where() + " (server connection ";
  const std::string caseRefused =
      "case " + CaseId(1) + " is being downloaded by another brivo of user alice on " + Where() + " (server connection ";
  const struct {
    const char* name;
    // Seconds the run's last check is made older by.
    int older;
    bool kept;
  } cases[] = {
      {"the run's last check within the keepalive's bound", 0, true},
      {"the run's last check past the keepalive's bound", 600, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<brivo::host::DatabaseLocks> run;
    ASSERT_EQ(TakeFor("alice", run), "");
    ASSERT_EQ(run->HoldCase(CaseId(1), "alice"), "");
    Restart(true);
    Resumed();
    if (c.older != 0)
      database->Exec("UPDATE HostLock SET Alive = Alive - INTERVAL " + std::to_string(c.older) + " SECOND");
    std::optional<brivo::host::DatabaseLocks> second;
    const std::string secondRefused = TakeFor("alice", second);
    const std::string bobRefused = BobHolds(CaseId(1));
    if (!c.kept) {
      EXPECT_EQ(secondRefused, "");
      EXPECT_EQ(bobRefused, "");
      EXPECT_NE(run->Check().find("another brivo of user alice holds it now"), std::string::npos);
      continue;
    }
    EXPECT_EQ(secondRefused.rfind(aliceRefused, 0), 0u) << secondRefused;
    EXPECT_NE(secondRefused.find(restarted), std::string::npos) << secondRefused;
    EXPECT_EQ(bobRefused.rfind(caseRefused, 0), 0u) << bobRefused;
    EXPECT_NE(bobRefused.find(restarted), std::string::npos) << bobRefused;
    // The run takes its locks back; the others stay refused, by its live session.
    EXPECT_EQ(run->Check(), "");
    const std::string holder = LockHolder("alice");
    const std::string secondAgain = TakeFor("alice", second);
    EXPECT_EQ(secondAgain.rfind(aliceRefused + holder + " from ", 0), 0u) << secondAgain << " holder " << holder;
    const std::string bobAgain = BobHolds(CaseId(1));
    EXPECT_EQ(bobAgain.rfind(caseRefused + holder + " from ", 0), 0u) << bobAgain;
  }
}

}  // namespace

namespace {

// Every session of the run is KILLed and bob takes the run's second case
// and lets go of it before a SIGINT comes: the stop, taking the run's
// locks back as a check does, finds that and writes nothing of that case,
// nor of the others once its lock is lost; its line names the case, and
// the run ends as the signal asks.
TEST_F(RestartedLocks, AStopThatFindsACaseAnotherHostHeldMeanwhileWritesNothingOfIt) {
  hosttest::SiteMoments moments;
  moments.during = [&](int n) {
    if (n != 1) return;
    hosttest::KillOtherSessions(*database);
    hosttest::WaitUntilNoLockHeld(*database);
    EXPECT_EQ(BobHolds(CaseId(2)), "");
    hosttest::WaitUntilNoLockHeld(*database);
    std::raise(SIGINT);
  };
  site->At(moments);
  const hosttest::Outcome o = hosttest::RunInProcess({"download", "--base", base, "--user", "alice", "--all"});
  site->At({});
  EXPECT_EQ(o.code, 130) << o.out << o.err;
  EXPECT_EQ(o.err, "brivo download: this run lost its lock on " + Where() +
                       " (its server session ended) and another brivo held cases of this run meanwhile (" + CaseId(2) +
                       "); this run left those as that host left them, stopped and wrote nothing more, its "
                       "unfinished cases are left to a later run\n");
  EXPECT_EQ(States(), "2,0,0");
}

}  // namespace

namespace {

// A run holds alice's first two cases and its lock session ends: a server
// restart whose hold on the run's locks has passed the keepalive's bound,
// or the server ending the session as it ends an idle one. Another host
// takes one of the cases meanwhile and lets go of it (bob downloads it,
// dave deletes it): the run, taking its locks back, finds them lost and
// names that case, which it writes nothing of. Taken by nobody, its locks
// are the run's again.
TEST_F(RestartedLocks, ACaseAnotherHostHeldWhileTheRunsLocksWereFreedIsLeftToIt) {
  enum class Taker { kNobody, kBobsDownload, kDavesDelete };
  const struct {
    const char* name;
    bool restart;
    Taker taker;
  } cases[] = {
      {"a restart, nobody taking a case", true, Taker::kNobody},
      {"a restart, bob downloading the first case", true, Taker::kBobsDownload},
      {"a restart, dave deleting the second case", true, Taker::kDavesDelete},
      {"an ended session, nobody taking a case", false, Taker::kNobody},
      {"an ended session, bob downloading the first case", false, Taker::kBobsDownload},
      {"an ended session, dave deleting the second case", false, Taker::kDavesDelete},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    database->Exec("INSERT IGNORE INTO CaseInfo (ID, SiteID, PubNO, CaseTypeID, DownloadStatusID, IsDeleted, "
                   "CreatedBy) VALUES ('" + CaseId(2) + "', '20', 'WO2', '99', '0', '0', 'alice')");
    std::optional<brivo::host::DatabaseLocks> run;
    ASSERT_EQ(TakeFor("alice", run), "");
    ASSERT_EQ(run->HoldCases({{CaseId(1), "alice"}, {CaseId(2), "alice"}}), "");
    if (c.restart) {
      Restart(true);
      Resumed();
      database->Exec("UPDATE HostLock SET Alive = Alive - INTERVAL 600 SECOND");
    } else {
      database->Exec("KILL " + LockHolder("alice"));
      hosttest::WaitUntilNoLockHeld(*database);
    }
    std::string taken;
    if (c.taker == Taker::kBobsDownload) {
      ASSERT_EQ(BobHolds(CaseId(1)), "");
      taken = CaseId(1);
    } else if (c.taker == Taker::kDavesDelete) {
      std::optional<brivo::host::DatabaseLocks> dave;
      ASSERT_EQ(TakeFor("dave", dave), "");
      ASSERT_EQ(dave->HoldCase(CaseId(2), "alice"), "");
      database->Exec("DELETE FROM CaseInfo WHERE ID = '" + CaseId(2) + "'");
      taken = CaseId(2);
    }
    hosttest::WaitUntilNoLockHeld(*database);
    const std::string lost = run->Check();
    if (taken.empty()) {
      EXPECT_EQ(lost, "");
    } else {
      EXPECT_EQ(lost, "this run lost its lock on " + Where() +
                          " (its server session ended) and another brivo held cases of this run meanwhile (" + taken +
                          "); this run left those as that host left them, stopped and wrote nothing more, its "
                          "unfinished cases are left to a later run");
    }
    // Lost once, the lock stays lost.
    EXPECT_EQ(run->Check(), lost);
    run.reset();
    hosttest::WaitUntilNoLockHeld(*database);
  }
}

}  // namespace

namespace {

// The scene as a suspended laptop meets it: the run (the built program) is
// stopped while its first case's page is on its way, and the server
// restarts. A second host of alice is refused as long as the run may take
// its locks back; once that bound has passed (the run's record made older,
// as 2 minutes would), bob downloads the first case and dave deletes the
// second. The run wakes: its fetch ends, and it writes nothing of either
// case, nor tells a state bob wrote; its line names both.
TEST_F(RestartedLocks, ARunThatWakesPastTheBoundWritesNothingOverAnotherHostsWork) {
  testsupport::FixtureServer pages;
  const std::string page = testsupport::ReadFileBytes(testsupport::FixturePath("sites/google/case_intl.html"));
  database->Exec("DELETE FROM CaseInfo");
  database->Exec("UPDATE Site SET URL = '" + pages.Url("/") + "', ItemInterval = '0' WHERE ID = 250");
  for (int n : {1, 2}) {
    database->Exec("INSERT INTO CaseInfo (ID, SiteID, IPNO, CaseTypeID, DownloadStatusID, IsDeleted, CreatedBy) "
                   "VALUES ('" + CaseId(n) + "', '250', 'US765432" + std::to_string(n) + "', '99', '0', '0', "
                   "'alice')");
  }
  auto held = std::make_shared<testsupport::Gate>();
  pages.On({.path = "/patents/US7654321", .query = "cl=en&hl=en"}, testsupport::Reply::Ok(page).WaitFor(held));
  pages.On({.path = "/patents/US7654322", .query = "cl=en&hl=en"}, testsupport::Reply::Ok(page));
  struct Opening {
    std::shared_ptr<testsupport::Gate> gate;
    pid_t pid;
    ~Opening() {
      kill(pid, SIGCONT);
      gate->Open();
    }
  };
  hosttest::StartedProgram run(scratch.path(),
                               {"download", "--base", base, "--user", "alice", "--all", "--items", "basic"});
  const Opening opening{held, run.pid()};
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (pages.Requests().empty() && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(pages.Requests().empty());
  ASSERT_EQ(kill(run.pid(), SIGSTOP), 0);
  Restart(true);
  Resumed();
  std::optional<brivo::host::DatabaseLocks> second;
  EXPECT_NE(TakeFor("alice", second).find("which a restart of the server ended"), std::string::npos);
  database->Exec("UPDATE HostLock SET Alive = Alive - INTERVAL 600 SECOND");
  ASSERT_EQ(BobHolds(CaseId(1)), "");
  database->Exec("UPDATE CaseInfo SET DownloadStatusID = '8', CreatedBy = 'bob', ModifiedBy = 'bob' WHERE ID = '" +
                 CaseId(1) + "'");
  {
    std::optional<brivo::host::DatabaseLocks> dave;
    ASSERT_EQ(TakeFor("dave", dave), "");
    ASSERT_EQ(dave->HoldCase(CaseId(2), "alice"), "");
    database->Exec("DELETE FROM CaseInfo WHERE ID = '" + CaseId(2) + "'");
  }
  hosttest::WaitUntilNoLockHeld(*database);
  ASSERT_EQ(kill(run.pid(), SIGCONT), 0);
  held->Open();
  const hosttest::ProgramResult ended = run.Wait();
  EXPECT_EQ(ended.exitCode, 1) << ended.out << ended.err;
  EXPECT_EQ(ended.err, "brivo download: this run lost its lock on " + Where() +
                           " (its server session ended) and another brivo held cases of this run meanwhile (" +
                           CaseId(1) + " " + CaseId(2) +
                           "); this run left those as that host left them, stopped and wrote nothing more, its "
                           "unfinished cases are left to a later run\n");
  EXPECT_EQ(database->Query("SELECT ID, DownloadStatusID, CreatedBy, ModifiedBy FROM CaseInfo"),
            CaseId(1) + "|8|bob|bob");
  // Nor does it tell what bob wrote as its own.
  EXPECT_EQ(ended.out.find(CaseId(1) + ": Finished"), std::string::npos) << ended.out;
}

}  // namespace
