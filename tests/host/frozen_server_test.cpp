// A MariaDB server that freezes while a download runs (a stopped server
// whose system still takes connections, or a half-open connection), made
// by a loopback proxy that stops forwarding: the run's calls on it end
// within the database's own time-outs (Brivo.xml's ConnectionTimeout and
// CommandTimeout), so the frozen server is a lost server and the run ends
// by the lost-server rule within the run's one bound, exit 1, however many
// cases it has; a SIGTERM ends such a run within a few seconds, whatever
// the time-outs, as a SIGTERM ends a run (143), and a second one at once.
// A later run, with the server back, finishes every case.

#include <gtest/gtest.h>
#include <signal.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/runtime/case_write_gate.h"
#include "platform/db/server_wait.h"
#include "tests/host/hooked_site.h"
#include "tests/host/program_run.h"
#include "tests/host/server_database.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/tcp_proxy.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::Reply;

std::string CaseId(int n) { return hosttest::NumberedCaseId("F402E500", n); }

class FrozenServer : public ::testing::Test {
 protected:
  void SetUp() override {
    KORM_REQUIRE_MARIADB();
    database.emplace();
    proxy.emplace(testsupport::TestMariaDb().port);
    testsupport::MariaDbServer throughProxy = testsupport::TestMariaDb();
    throughProxy.port = proxy->port();
    ASSERT_EQ(hosttest::MakeServerHost(base, database->name(), scratch.path(), throughProxy).code, 0);
  }
  void TearDown() override {
    if (proxy) proxy->Thaw();
    // A run that lost its server leaves its refusing gate behind.
    brivo::SetCaseWriteGate(nullptr);
  }

  // The database's time-outs in Brivo.xml, in seconds.
  void TimeOuts(int connection, int command) const {
    hosttest::AddDatabaseParameters(
        base, {{"ConnectionTimeout", std::to_string(connection)}, {"CommandTimeout", std::to_string(command)}});
  }
  void AddCases(const std::string& site, int count) const {
    for (int n = 1; n <= count; ++n) {
      database->Exec("INSERT INTO CaseInfo (ID, SiteID, PubNO, IPNO, CaseTypeID, DownloadStatusID, IsDeleted, "
                     "CreatedBy) VALUES ('" + CaseId(n) + "', '" + site + "', 'WO" + std::to_string(n) +
                     "', 'US765432" + std::to_string(n) + "', '99', '0', '0', 'alice')");
    }
  }
  std::string States() const {
    return database->Query("SELECT DownloadStatusID FROM CaseInfo WHERE PubNO LIKE 'WO%' ORDER BY ID");
  }
  static constexpr int32_t kSite = 20;

  // A run of cases on as many threads whose server freezes while the
  // first case is in its site: it ends as a lost server, no case at
  // Error, and a later run finishes every case.
  void FreezeDuringARun(int cases, int threads, int commandTimeout) {
    // The run's 30 s wait for its server passes in a moment; each try on the
    // frozen server costs its second of connection time-out, which this
    // clock takes for far more.
    TimeOuts(1, commandTimeout);
    AddCases("20", cases);
    hosttest::HookedSite site(kSite);
    testsupport::FastClock clock;
    RunThatLosesItsServer(site, threads, clock, {});
    site.Reset();
    FinishEveryCase(cases);
  }
  // As above, the time-outs set and the cases added, on clock;
  // duringOutage, when given, is called once the run waits for its frozen
  // server. How much of the clock's monotonic time
  // passed from the freeze to the run's end, and how long its line says
  // the server did not answer, in seconds.
  struct LostServer {
    std::chrono::seconds afterFreeze{0};
    int64_t saidUnanswered = -1;
  };
  LostServer RunThatLosesItsServer(hosttest::HookedSite& site, int threads, testsupport::FastClock& clock,
                                   const std::function<void()>& duringOutage) {
    database->Exec("UPDATE Site SET MaxThreads = '" + std::to_string(threads) +
                   "', ItemInterval = '0' WHERE ID = " + std::to_string(kSite));
    const testsupport::ScopedClock scoped(clock);
    std::optional<std::chrono::steady_clock::time_point> frozen;
    std::atomic<bool> ended{false};
    std::thread outage;
    hosttest::SiteMoments moments;
    moments.during = [&](int n) {
      if (n != 1) return;
      proxy->Freeze();
      frozen = clock.Monotonic();
      if (!duringOutage) return;
      outage = std::thread([&] {
        uint64_t mark = 0;
        db::ServerWaitedSince(mark);
        while (!ended && !db::ServerWaitedSince(mark)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!ended) duringOutage();
      });
    };
    site.At(moments);
    const hosttest::Outcome o = hosttest::RunInProcess({"download", "--base", base, "--user", "alice", "--all"});
    const auto end = clock.Monotonic();
    ended = true;
    if (outage.joinable()) outage.join();
    site.At({});
    proxy->Thaw();
    EXPECT_EQ(o.code, 1) << o.out << o.err;
    const std::string lost = "brivo download: this run lost the server of " + Where() + ": it did not answer for ";
    EXPECT_EQ(o.err.rfind(lost, 0), 0u) << o.err;
    EXPECT_NE(o.err.find("Lost connection"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
    EXPECT_EQ(States().find('3'), std::string::npos) << States();
    LostServer result;
    if (frozen) result.afterFreeze = std::chrono::duration_cast<std::chrono::seconds>(end - *frozen);
    if (o.err.rfind(lost, 0) == 0) result.saidUnanswered = std::atoll(o.err.c_str() + lost.size());
    return result;
  }
  void FinishEveryCase(int cases) {
    brivo::SetCaseWriteGate(nullptr);
    const hosttest::Outcome again = hosttest::RunInProcess({"download", "--base", base, "--user", "alice", "--all"});
    EXPECT_EQ(again.code, 0) << again.out << again.err;
    std::string finished;
    for (int n = 0; n < cases; ++n) finished += n == 0 ? "8" : ",8";
    EXPECT_EQ(States(), finished);
  }
  // Starts a run of one case whose page is held until the server froze,
  // then sends SIGTERM signals times; a run that has not ended within
  // bound is killed, which fails the test.
  hosttest::ProgramResult SignalAfterFreeze(int connectionTimeout, int commandTimeout, int signals,
                                           std::chrono::seconds bound) {
    TimeOuts(connectionTimeout, commandTimeout);
    testsupport::FixtureServer site;
    const std::string page = testsupport::ReadFileBytes(testsupport::FixturePath("sites/google/case_intl.html"));
    database->Exec("UPDATE Site SET URL = '" + site.Url("/") +
                   "', MaxThreads = '1', ItemInterval = '0' WHERE ID = 250");
    AddCases("250", 1);
    auto held = std::make_shared<testsupport::Gate>();
    site.On({.path = "/patents/US7654321", .query = "cl=en&hl=en"}, Reply::Ok(page).WaitFor(held));
    struct Opening {
      std::shared_ptr<testsupport::Gate> gate;
      ~Opening() { gate->Open(); }
    } opening{held};
    hosttest::StartedProgram run(scratch.path(),
                                 {"download", "--base", base, "--user", "alice", "--all", "--items", "basic"});
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (site.Requests().empty() && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(site.Requests().empty());
    proxy->Freeze();
    held->Open();
    proxy->WaitForHeldRequest();

    // Ends the run should the signals not, so that a failure is one.
    std::atomic<bool> ended{false};
    std::atomic<bool> killed{false};
    std::thread watchdog([&, pid = run.pid()] {
      const auto until = std::chrono::steady_clock::now() + bound;
      while (!ended && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (!ended) {
        killed = true;
        ::kill(pid, SIGKILL);
      }
    });
    if (signals == 2) {
      hosttest::SignalTwice(run.pid(), SIGTERM);
    } else {
      ::kill(run.pid(), SIGTERM);
    }
    const hosttest::ProgramResult result = run.Wait();
    ended = true;
    watchdog.join();
    EXPECT_FALSE(killed) << "the signals did not end the run";
    proxy->Thaw();
    EXPECT_NE(States(), "3");
    return result;
  }
  void ExpectEndedByOneSignal(const hosttest::ProgramResult& result) const {
    EXPECT_EQ(result.exitCode, 143) << result.out << result.err;
    EXPECT_EQ(result.err.rfind("brivo download: this run lost the server of " + Where() + ": ", 0), 0u)
        << result.err;
    EXPECT_EQ(result.out.find("Some sites did not answer in time"), std::string::npos) << result.out;
  }
  std::string Where() const {
    return "the database " + database->name() + " on 127.0.0.1:" + std::to_string(proxy->port());
  }

  testsupport::TempDir work;
  testsupport::TempDir scratch;
  std::string base = work / "alice";
  std::optional<hosttest::OwnServerDatabase> database;
  std::optional<testsupport::TcpProxy> proxy;
};

TEST_F(FrozenServer, ARunWhoseServerFreezesEndsAsALostServer) { FreezeDuringARun(3, 1, 1); }

// Many cases on several threads, and statements that may wait ten minutes
// for an answer (CommandTimeout 0): the lock's check finds the frozen
// server by its own short time-out, every waiter keeps the run's one
// deadline, and the engine's statements under way on the server end with
// it, so the run ends as soon as with three cases.
TEST_F(FrozenServer, ARunOfManyCasesEndsWithinTheRunsOneBoundWhateverItsReadTimeOut) { FreezeDuringARun(12, 3, 0); }

// The wall clock steps 300 s back or on while the run waits for its frozen
// server (an NTP step): the run waits for its server the bound and no
// more, and says how long it did not answer as the time that passed. The
// clock runs ten times as fast: the bound passes in 3 s, the statement's
// time-outs count for about 20 s of it.
TEST_F(FrozenServer, ASteppedWallClockNeitherLengthensNorShortensTheWait) {
  TimeOuts(1, 1);
  AddCases("20", 1);
  hosttest::HookedSite site(kSite);
  for (const std::chrono::seconds step : {std::chrono::seconds(-300), std::chrono::seconds(300)}) {
    SCOPED_TRACE(step.count());
    site.Reset();
    testsupport::FastClock clock(10);
    const LostServer lost = RunThatLosesItsServer(site, 1, clock, [&] { clock.StepWall(step); });
    EXPECT_GE(lost.afterFreeze, std::chrono::duration_cast<std::chrono::seconds>(db::ServerWait::kBound));
    EXPECT_LT(lost.afterFreeze, std::chrono::seconds(150));
    EXPECT_GE(lost.saidUnanswered, 30);
    EXPECT_LT(lost.saidUnanswered, 150);
    brivo::SetCaseWriteGate(nullptr);
  }
}

// The case page is held until the server froze; then the engine's next call
// on the server waits for it. The command time-out is long (or none): only
// the signals can end the run soon.
TEST_F(FrozenServer, ASecondSignalEndsARunWhoseServerFroze) {
  const hosttest::ProgramResult result = SignalAfterFreeze(1, 600, 2, std::chrono::minutes(1));
  EXPECT_EQ(result.exitCode, 143) << result.out << result.err;
}

// One signal: the run's waits for the server end at once, and with them the
// engine's statement that waits for its answer, so the run ends by itself,
// its worker with it. A server that froze a moment before the signal
// holds neither the calls under way nor those the stop itself makes past
// a few seconds, whatever the time-outs. The run ends as a SIGTERM ends
// one; its line tells that it lost the server.
TEST_F(FrozenServer, AFirstSignalEndsTheWaitForAServerThatFroze) {
  ExpectEndedByOneSignal(SignalAfterFreeze(1, 0, 1, std::chrono::seconds(12)));
}

TEST_F(FrozenServer, AFirstSignalEndsTheRunWithinSecondsWhateverTheTimeOuts) {
  ExpectEndedByOneSignal(SignalAfterFreeze(60, 600, 1, std::chrono::seconds(12)));
}

// Every round trip to the server takes long, each answer coming within the
// bound a stopping run gives a silent server (a slow link, not a frozen
// server): a SIGTERM as the first case is in its site writes the pause of
// every case the run had and ends the run as a SIGTERM does, without a
// lost server. The run's clock goes eight times as fast, so that the bound,
// and the delay with it, are short in real time.
TEST_F(FrozenServer, ASignalOnASlowServerPausesEveryCase) {
  constexpr int kCases = 4;
  database->Exec("UPDATE Site SET MaxThreads = '1', ItemInterval = '0' WHERE ID = " + std::to_string(kSite));
  AddCases("20", kCases);
  hosttest::HookedSite site(kSite);
  testsupport::FastClock clock(8);
  const testsupport::ScopedClock scoped(clock);
  hosttest::SiteMoments moments;
  moments.during = [&](int n) {
    if (n != 1) return;
    // 1.6 s of the run's clock for each round trip, against the 3 s of
    // silence that make a server frozen once a stop came.
    proxy->Delay(std::chrono::milliseconds(200));
    std::raise(SIGTERM);
  };
  site.At(moments);
  const hosttest::Outcome o = hosttest::RunInProcess({"download", "--base", base, "--user", "alice", "--all"});
  site.At({});
  proxy->Delay(std::chrono::milliseconds(0));
  EXPECT_EQ(o.code, 143) << o.out << o.err;
  EXPECT_EQ(o.err.find("lost the server"), std::string::npos) << o.err;
  // Paused, or finished by the case under way; none left waiting or downloading.
  const std::string states = States();
  for (const char state : {'0', '2', '3'}) EXPECT_EQ(states.find(state), std::string::npos) << states;
  EXPECT_NE(states.find('1'), std::string::npos) << states;
}

}  // namespace
