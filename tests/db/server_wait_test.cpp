// A MariaDB server that freezes or goes away. Every call on it ends within
// the connection's time-outs, with an error that says the server is away
// (a frozen server is a lost server, never a hang); during a run an open
// waits for the server by the run's one bound, on the process clock.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/error.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/db/server_wait.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/tcp_proxy.h"

namespace {

std::string ThroughPort(int port) {
  const testsupport::MariaDbServer& server = testsupport::TestMariaDb();
  return "Driver={MariaDB};Server=127.0.0.1;Port=" + std::to_string(port) + ";Database=" + server.database +
         ";User Id=" + server.user + ";Password=" + server.password;
}

db::ConnectionRef Connection() {
  auto conn = std::make_shared<db::Connection>();
  conn->SetConnectionTimeout(1);
  conn->SetCommandTimeout(1);
  return conn;
}

TEST(FrozenServer, EveryCallEndsWithinItsTimeOutsAsTheServerAway) {
  KORM_REQUIRE_MARIADB();
  const struct {
    const char* name;
    // Frozen once the session is open; else before it opens.
    bool open;
  } cases[] = {
      {"a statement on a session whose server froze", true},
      {"an open of a server that froze after taking the connection", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TcpProxy proxy(testsupport::TestMariaDb().port);
    const db::ConnectionRef conn = Connection();
    if (c.open) conn->Open(ThroughPort(proxy.port()));
    proxy.Freeze();
    try {
      if (!c.open) conn->Open(ThroughPort(proxy.port()));
      conn->Execute("SELECT 1");
      ADD_FAILURE() << "no error";
    } catch (const com::ComError& e) {
      ASSERT_GE(conn->Errors().Count(), 1) << e.Description();
      EXPECT_TRUE(conn->Errors().Item(0).ServerAway) << e.Description();
      // Its own time-out ended it: silence, not an end the server said.
      EXPECT_TRUE(conn->Errors().Item(0).TimedOut) << e.Description();
    }
    proxy.Thaw();
  }
}

// Counts the pauses; the server comes back at a given one.
class RestartingClock : public testsupport::FakeClock {
 public:
  explicit RestartingClock(int backAt, int port) : backAt_(backAt), port_(port) {}
  void Sleep(std::chrono::milliseconds duration) override {
    FakeClock::Sleep(duration);
    if (++pauses == backAt_) back.emplace(testsupport::TestMariaDb().port, port_);
  }
  int pauses = 0;
  std::optional<testsupport::TcpProxy> back;

 private:
  int backAt_;
  int port_;
};

TEST(ServerWait, ARunsOpenWaitsForItsServerUntilTheBoundOrAStop) {
  KORM_REQUIRE_MARIADB();
  const struct {
    const char* name;
    bool inRun;
    bool stopped;
    int backAt;  // the pause after which the server answers; 0: never
    bool opens;
    int pauses;
  } cases[] = {
      {"back after three pauses", true, false, 3, true, 3},
      {"away for good: a pause a second until the bound", true, false, 0, false,
       static_cast<int>(db::ServerWait::kBound / db::ServerWait::kPause)},
      {"a stop asked for: one try", true, true, 3, false, 0},
      {"outside a run: one try", false, false, 3, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A port nobody listens on now.
    int port = 0;
    {
      const testsupport::TcpProxy gone(testsupport::TestMariaDb().port);
      port = gone.port();
    }
    RestartingClock clock(c.backAt, port);
    const testsupport::ScopedClock scoped(clock);
    std::optional<db::ServerWaits> run;
    if (c.inRun) run.emplace([&] { return c.stopped; });
    const db::ConnectionRef conn = Connection();
    try {
      conn->Open(ThroughPort(port));
      EXPECT_TRUE(c.opens);
      conn->Execute("SELECT 1");
    } catch (const com::ComError& e) {
      EXPECT_FALSE(c.opens) << e.Description();
      EXPECT_NE(e.Description().find("Can't connect"), std::string::npos) << e.Description();
    }
    EXPECT_EQ(clock.pauses, c.pauses);
  }
}

db::ProviderError Away(const std::string& words) {
  db::Error e;
  e.Number = db::kErrUnspecified;
  e.Description = words;
  e.Source = "MariaDB";
  e.ServerAway = true;
  return db::ProviderError({e});
}

// One call on server that finds it away (its first such call starts the
// server's deadline).
void FailOn(const std::string& server, const std::string& words = "Can't connect to server on 'db.example'") {
  db::ServerCall call(server);
  call.Failed(Away(words));
  throw Away(words);
}

// Waits for server as an open does; the pauses it took.
int WaitFor(const std::string& server, testsupport::FakeClock& clock, int* tries = nullptr) {
  db::ServerWait wait;
  const auto before = clock.Monotonic();
  for (;;) {
    try {
      if (tries) ++*tries;
      wait.Try([&] { FailOn(server); });
      return -1;
    } catch (const db::ProviderError&) {
      if (!wait.Again()) break;
    }
  }
  return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(clock.Monotonic() - before).count());
}

// The wall clock stepped (an NTP step, a hand) while the server is away:
// the wait ends at the bound all the same, a step back does not lengthen
// it nor a step forward end it early, and how long the server has not
// answered is the time that passed; the stop's rules count so too.
TEST(ServerWait, ASteppedWallClockNeitherLengthensNorShortensAWait) {
  const std::string server = "db.example:3306";
  for (const std::chrono::seconds step : {std::chrono::seconds(-300), std::chrono::seconds(300)}) {
    SCOPED_TRACE(step.count());
    testsupport::FakeClock clock;
    const testsupport::ScopedClock scoped(clock);
    const db::ServerWaits run([] { return false; });
    EXPECT_THROW(FailOn(server, "Lost connection to server during query"), db::ProviderError);
    clock.Advance(std::chrono::seconds(5));
    clock.StepWall(step);
    EXPECT_EQ(db::ServerTimeLeft(server), std::chrono::seconds(25));
    db::ServerWait wait;
    EXPECT_THROW(wait.Try([&] { FailOn(server); }), db::ProviderError);
    EXPECT_EQ(wait.Waited(), std::chrono::seconds(5));
    EXPECT_EQ(WaitFor(server, clock), 25);
    EXPECT_THROW(db::ServerCall{server}, db::ProviderError);
    // A wait that met no server keeps its own bound likewise.
    db::ServerWait alone;
    int pauses = 0;
    for (;;) {
      alone.Try([] {});
      if (pauses == 2) clock.StepWall(step);
      if (!alone.Again()) break;
      ++pauses;
    }
    EXPECT_EQ(pauses, 30);
  }
  // A call made a moment before a stop is no frozen one, however far the
  // wall clock stepped on meanwhile.
  testsupport::FakeClock clock;
  const testsupport::ScopedClock scoped(clock);
  const db::ServerWaits run([] { return false; });
  int ended = 0;
  const db::ServerCall recent(server, [&] { ++ended; });
  clock.Advance(std::chrono::seconds(1));
  clock.StepWall(std::chrono::seconds(300));
  db::EndServerWaits();
  EXPECT_EQ(ended, 0);
}

// The bound is the run's: the first call that finds a server away starts
// one deadline, which every later waiter keeps; past it a call on the
// server fails at once with its latest failure's words, others go on.
TEST(ServerWait, EveryWaiterOfARunKeepsOneDeadlinePerServer) {
  testsupport::FakeClock clock;
  const testsupport::ScopedClock scoped(clock);
  const db::ServerWaits run([] { return false; });
  const std::string server = "db.example:3306";
  EXPECT_THROW(FailOn(server, "Lost connection to server during query"), db::ProviderError);
  clock.Advance(std::chrono::seconds(20));
  // An open tried now waits for the server no longer than what is left.
  EXPECT_EQ(db::ServerTimeLeft(server), std::chrono::seconds(10));
  EXPECT_EQ(db::ServerTimeLeft("other.example:3306"), std::nullopt);
  // Twelve cases' waits, one after another: the first waits what is left
  // of the bound, the others not at all.
  std::vector<int> waited;
  for (int n = 0; n < 12; ++n) waited.push_back(WaitFor(server, clock));
  EXPECT_EQ(waited[0], 10);
  for (int n = 1; n < 12; ++n) EXPECT_EQ(waited[n], 0) << n;
  try {
    const db::ServerCall late(server);
    ADD_FAILURE() << "a call past the deadline went ahead";
  } catch (const db::ProviderError& e) {
    ASSERT_EQ(e.Records().size(), 1u);
    EXPECT_TRUE(e.Records()[0].ServerAway);
    EXPECT_EQ(e.Records()[0].Description, "Can't connect to server on 'db.example'");
  }
  // Another server of the run has its own bound.
  EXPECT_NO_THROW(db::ServerCall("other.example:3306"));
  EXPECT_EQ(WaitFor("other.example:3306", clock), 30);
  // A wait that met no server keeps a bound of its own.
  {
    db::ServerWait wait;
    int pauses = 0;
    const auto before = clock.Now();
    for (;;) {
      wait.Try([] {});
      if (!wait.Again()) break;
      ++pauses;
    }
    EXPECT_EQ(pauses, 30);
    EXPECT_EQ(clock.Now() - before, db::ServerWait::kBound);
  }
}

// A server back within the bound ends its outage, but only by a call begun
// after the outage; the next outage has a deadline of its own.
TEST(ServerWait, AServerBackStartsAfreshOnlyByACallBegunAfterItWentAway) {
  testsupport::FakeClock clock;
  const testsupport::ScopedClock scoped(clock);
  const db::ServerWaits run([] { return false; });
  const std::string server = "db.example:3306";
  {
    db::ServerCall before(server);
    EXPECT_THROW(FailOn(server), db::ProviderError);
    before.Answered();
  }
  clock.Advance(std::chrono::seconds(29));
  {
    db::ServerCall after(server);
    after.Answered();
  }
  clock.Advance(std::chrono::seconds(29));
  EXPECT_NO_THROW(db::ServerCall{server});
  EXPECT_THROW(FailOn(server), db::ProviderError);
  // A refusal is an answer too.
  {
    db::ServerCall refused(server);
    db::Error denied;
    denied.Description = "Access denied";
    refused.Failed(db::ProviderError({denied}));
  }
  clock.Advance(std::chrono::seconds(40));
  EXPECT_NO_THROW(db::ServerCall{server});
  EXPECT_THROW(FailOn(server), db::ProviderError);
  EXPECT_EQ(WaitFor(server, clock), 30);
  // Past the deadline the server stays lost to the run.
  EXPECT_THROW(db::ServerCall{server}, db::ProviderError);
}

// A clock whose pauses last an hour of real time: only a stop ends one soon.
class HourPauses : public testsupport::FakeClock {
 public:
  std::optional<std::chrono::nanoseconds> RealWait(std::chrono::milliseconds) const override {
    return std::chrono::hours(1);
  }
};

// A stop ends the wait under way at once, and the run's calls under way on
// the server it waits for, not those on others; at the deadline the run's
// calls under way on the lost server end too.
// How long the server has not answered counts from the earliest call that
// found it away, not from when that call's time-out ran out.
TEST(ServerWait, TheWaitCountsFromTheEarliestUnansweredCall) {
  const std::string server = "db.example:3306";
  testsupport::FakeClock clock;
  const testsupport::ScopedClock scoped(clock);
  const db::ServerWaits run([] { return false; });
  {
    db::ServerCall unanswered(server);
    clock.Advance(std::chrono::seconds(32));
    unanswered.Failed(Away("Lost connection to server during query"));
  }
  db::ServerWait wait;
  EXPECT_THROW(wait.Try([&] { FailOn(server); }), db::ProviderError);
  EXPECT_EQ(wait.Waited(), std::chrono::seconds(32));
  // The deadline counts from the first failure.
  EXPECT_EQ(db::ServerTimeLeft(server), db::ServerWait::kBound);
}

// A stop that comes before any call found the server away ends the calls
// that have waited 5 s or more for their answer (a server that froze), and
// the failure they meet loses that server at once; a recent call, on that
// server or another, runs on until then.
TEST(ServerWait, AStopEndsTheCallsLongUnanswered) {
  const std::string frozen = "db.example:3306";
  const std::string other = "other.example:3306";
  testsupport::FakeClock clock;
  const testsupport::ScopedClock scoped(clock);
  const db::ServerWaits run([] { return false; });
  int endedLong = 0;
  int endedRecent = 0;
  int endedOther = 0;
  db::ServerCall unanswered(frozen, [&] { ++endedLong; });
  clock.Advance(std::chrono::seconds(5));
  const db::ServerCall recent(frozen, [&] { ++endedRecent; });
  const db::ServerCall elsewhere(other, [&] { ++endedOther; });
  clock.Advance(std::chrono::seconds(4));
  db::EndServerWaits();
  EXPECT_EQ(endedLong, 1);
  EXPECT_EQ(endedRecent, 0);
  EXPECT_EQ(endedOther, 0);
  // The ended call fails as its server away: the server is lost at once.
  unanswered.Failed(Away("Lost connection to server during query"));
  EXPECT_EQ(endedRecent, 1);
  EXPECT_EQ(endedOther, 0);
  EXPECT_THROW(db::ServerCall{frozen}, db::ProviderError);
  EXPECT_NO_THROW(db::ServerCall{other});
}

// After a stop, no call waits its full time-out: one under way when the
// stop came ends 3 s after the stop, one the stop's own pause makes 3 s
// after its start, by the run's clock.
TEST(ServerWait, AfterAStopACallEndsUnansweredForThreeSeconds) {
  const std::string server = "db.example:3306";
  testsupport::FakeClock clock;
  const testsupport::ScopedClock scoped(clock);
  const db::ServerWaits run([] { return false; });
  std::atomic<int> endedBefore{0};
  std::atomic<int> endedAfter{0};
  const db::ServerCall before(server, [&] { ++endedBefore; });
  clock.Advance(std::chrono::seconds(1));
  db::EndServerWaits();
  EXPECT_EQ(endedBefore, 0);
  clock.Advance(std::chrono::seconds(2));
  const db::ServerCall after(server, [&] { ++endedAfter; });
  // The watch looks every tenth of a second of real time.
  const auto seen = [](const std::atomic<int>& ended) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ended == 0 && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ended.load();
  };
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(endedBefore, 0);
  clock.Advance(std::chrono::seconds(1));
  EXPECT_EQ(seen(endedBefore), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(endedAfter, 0);
  clock.Advance(std::chrono::seconds(2));
  EXPECT_EQ(seen(endedAfter), 1);
  EXPECT_EQ(endedBefore, 1);
}

// A call whose connection still hears from its server (a slow one) is not
// taken for frozen however long it takes, at the stop or after it; once
// silent for the bound it ends as before.
TEST(ServerWait, ACallThatStillHearsFromItsServerIsNotTakenForFrozen) {
  const std::string server = "db.example:3306";
  testsupport::FakeClock clock;
  const testsupport::ScopedClock scoped(clock);
  const db::ServerWaits run([] { return false; });
  std::atomic<int64_t> silentMs{0};
  const db::ServerSilence silence = [&]() -> std::optional<std::chrono::nanoseconds> {
    return std::chrono::milliseconds(silentMs.load());
  };
  std::atomic<int> endedSlow{0};
  std::atomic<int> endedUntold{0};
  const db::ServerCall slow(server, [&] { ++endedSlow; }, silence);
  const db::ServerCall untold(server, [&] { ++endedUntold; }, [] { return std::optional<std::chrono::nanoseconds>(); });
  clock.Advance(std::chrono::seconds(6));
  silentMs = 1500;
  db::EndServerWaits();
  EXPECT_EQ(endedSlow, 0);
  // A connection that cannot tell is silent.
  EXPECT_EQ(endedUntold, 1);
  clock.Advance(std::chrono::seconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(endedSlow, 0);
  silentMs = 3000;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (endedSlow == 0 && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(endedSlow, 1);
}

// After a stop, an open of a server that answers each message late, every
// answer within the bound, goes on to the end however long the whole takes;
// a statement after it, too. The clock runs ten times as fast, so that the
// bound is short in real time.
TEST(ServerWait, AfterAStopASlowServerIsNotAFrozenOne) {
  KORM_REQUIRE_MARIADB();
  testsupport::FastClock clock(10);
  const testsupport::ScopedClock scoped(clock);
  testsupport::TcpProxy proxy(testsupport::TestMariaDb().port);
  // 1.5 s by the run's clock for each round trip, against 3 s of silence.
  proxy.Delay(std::chrono::milliseconds(150));
  const db::ServerWaits run([] { return false; });
  db::EndServerWaits();
  const db::ConnectionRef conn = Connection();
  const auto before = std::chrono::steady_clock::now();
  EXPECT_NO_THROW(conn->Open(ThroughPort(proxy.port())));
  // The open took more than the bound as a whole.
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(300));
  EXPECT_NO_THROW(conn->Execute("SELECT 1"));
}

TEST(ServerWait, AStopOrTheDeadlineEndsTheWaitsAndTheCallsUnderWay) {
  const std::string server = "db.example:3306";
  const std::string other = "other.example:3306";
  {
    HourPauses clock;
    const testsupport::ScopedClock scoped(clock);
    const db::ServerWaits run([] { return false; });
    std::atomic<int> endedAway{0};
    std::atomic<int> endedOther{0};
    const db::ServerCall underWay(server, [&] { ++endedAway; });
    const db::ServerCall elsewhere(other, [&] { ++endedOther; });
    uint64_t mark = 0;
    db::ServerWaitedSince(mark);
    std::atomic<bool> again{true};
    std::thread waiter([&] {
      db::ServerWait wait;
      try {
        wait.Try([&] { FailOn(server); });
      } catch (const db::ProviderError&) {
        again = wait.Again();
      }
    });
    while (!db::ServerWaitedSince(mark)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    db::EndServerWaits();
    waiter.join();
    EXPECT_FALSE(again);
    EXPECT_EQ(endedAway, 1);
    EXPECT_EQ(endedOther, 0);
    EXPECT_THROW(db::ServerCall{server}, db::ProviderError);
    EXPECT_NO_THROW(db::ServerCall{other});
  }
  {
    testsupport::FakeClock clock;
    const testsupport::ScopedClock scoped(clock);
    const db::ServerWaits run([] { return false; });
    int ended = 0;
    const db::ServerCall underWay(server, [&] { ++ended; });
    EXPECT_THROW(FailOn(server), db::ProviderError);
    EXPECT_EQ(WaitFor(server, clock), 30);
    EXPECT_EQ(ended, 1);
  }
  // A new run starts with no server away.
  testsupport::FakeClock clock;
  const testsupport::ScopedClock scoped(clock);
  const db::ServerWaits run([] { return false; });
  EXPECT_NO_THROW(db::ServerCall{server});
}

// A statement that waits on a server that froze, with a time-out of many
// minutes, ends once the run lost the server: another call found it away,
// and the deadline passed.
TEST(FrozenServer, AStatementUnderWayEndsWhenTheRunLosesItsServer) {
  KORM_REQUIRE_MARIADB();
  testsupport::TcpProxy proxy(testsupport::TestMariaDb().port);
  testsupport::FakeClock clock;
  const testsupport::ScopedClock scoped(clock);
  const db::ServerWaits run([] { return false; });
  auto longWait = std::make_shared<db::Connection>();
  longWait->SetConnectionTimeout(1);
  longWait->SetCommandTimeout(0);
  longWait->Open(ThroughPort(proxy.port()));
  const db::ConnectionRef shortWait = Connection();
  shortWait->Open(ThroughPort(proxy.port()));
  proxy.Freeze();
  std::promise<std::string> ended;
  std::thread statement([&] {
    try {
      longWait->Execute("SELECT 1");
      ended.set_value("answered");
    } catch (const com::ComError& e) {
      ended.set_value(longWait->Errors().Count() > 0 && longWait->Errors().Item(0).ServerAway ? "away" : e.Description());
    }
  });
  proxy.WaitForHeldRequest();
  EXPECT_THROW(shortWait->Execute("SELECT 1"), com::ComError);
  clock.Advance(db::ServerWait::kBound);
  const db::ConnectionRef late = Connection();
  EXPECT_THROW(late->Open(ThroughPort(proxy.port())), com::ComError);
  auto result = ended.get_future();
  // Only a failure waits this long: the statement's own time-out is ten minutes.
  const bool done = result.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  proxy.Thaw();
  statement.join();
  ASSERT_TRUE(done);
  EXPECT_EQ(result.get(), "away");
}

}  // namespace

namespace {

// An open that waits for the greeting of a server that froze, with a
// connect time-out of ten minutes, ends as soon as a stop is asked for once
// the run found that server away: it does not hold the run's end.
TEST(FrozenServer, AnOpenUnderWayEndsWhenTheRunStopsWaitingForItsServer) {
  KORM_REQUIRE_MARIADB();
  testsupport::TcpProxy proxy(testsupport::TestMariaDb().port);
  testsupport::FakeClock clock;
  const testsupport::ScopedClock scoped(clock);
  const db::ServerWaits run([] { return false; });
  const db::ConnectionRef shortWait = Connection();
  shortWait->Open(ThroughPort(proxy.port()));
  proxy.Freeze();
  std::promise<std::string> ended;
  std::thread opening([&] {
    auto conn = std::make_shared<db::Connection>();
    conn->SetConnectionTimeout(600);
    try {
      conn->Open(ThroughPort(proxy.port()));
      ended.set_value("opened");
    } catch (const com::ComError& e) {
      ended.set_value(conn->Errors().Count() > 0 && conn->Errors().Item(0).ServerAway ? "away" : e.Description());
    }
  });
  proxy.WaitForHeldRequest();
  EXPECT_THROW(shortWait->Execute("SELECT 1"), com::ComError);
  db::EndServerWaits();
  auto result = ended.get_future();
  // Only a failure waits this long: the open's own time-out is ten minutes.
  const bool done = result.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  proxy.Thaw();
  opening.join();
  ASSERT_TRUE(done);
  EXPECT_EQ(result.get(), "away");
}

}  // namespace

namespace {

// A stop that meets a session its server ended (a KILL, a restart: the
// failure came before the call's own time-out, at once or after a long
// lock wait) opens one new session on it: opened, the server answers, and
// the run's calls on it go on; refused, the server is lost. A call that met
// silence (its own time-out, or one the stop ended as frozen), a server
// lost past its deadline, or a statement on an ended session is no such
// try.
TEST(ServerWait, AStopOpensOneNewSessionOnAServerThatEndedItsSession) {
  const std::string server = "db.example:3306";
  using Kind = db::ServerCall::Kind;
  const auto open = [&] { return db::ServerCall(server, [] {}, {}, Kind::kOpen); };
  enum class Before { kEndedAtOnce, kEndedAfterALongWait, kOwnTimeOut, kCutAsFrozen, kPastDeadline };
  const struct {
    const char* name;
    Before before;
    // The failure met after the stop, not before.
    bool afterStop;
    bool tries;
  } cases[] = {
      {"a session ended before the stop", Before::kEndedAtOnce, false, true},
      {"a session the stop found ended", Before::kEndedAtOnce, true, true},
      {"a statement ended after a long lock wait", Before::kEndedAfterALongWait, false, true},
      {"a statement that ran its own time-out", Before::kOwnTimeOut, false, false},
      {"a call the stop ended as frozen", Before::kCutAsFrozen, false, false},
      {"a server lost past its deadline", Before::kPastDeadline, false, false},
  };
  for (const auto& c : cases) {
    for (const bool opens : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (opens ? ", the new session opens" : ", the new session is refused"));
      testsupport::FakeClock clock;
      const testsupport::ScopedClock scoped(clock);
      const db::ServerWaits run([] { return false; });
      switch (c.before) {
        case Before::kEndedAtOnce:
          if (!c.afterStop) {
            EXPECT_THROW(FailOn(server, "Lost connection to server during query"), db::ProviderError);
          }
          break;
        case Before::kEndedAfterALongWait: {
          db::ServerCall killed(server, [] {});
          // Far longer than any time-out's shortest.
          clock.Advance(std::chrono::seconds(20));
          killed.Failed(Away("Lost connection to server during query"));
          break;
        }
        case Before::kOwnTimeOut: {
          db::ServerCall timedOut(server, [] {});
          db::Error said = Away("Lost connection to server during query").Records().front();
          said.TimedOut = true;
          timedOut.Failed(db::ProviderError({said}));
          break;
        }
        case Before::kCutAsFrozen:
          break;
        case Before::kPastDeadline:
          EXPECT_THROW(FailOn(server), db::ProviderError);
          EXPECT_EQ(WaitFor(server, clock), 30);
          break;
      }
      std::optional<db::ServerCall> frozen;
      if (c.before == Before::kCutAsFrozen) {
        frozen.emplace(server, [] {});
        clock.Advance(std::chrono::seconds(5));
      }
      db::EndServerWaits();
      if (frozen) frozen->Failed(Away("Lost connection to server during query"));
      if (c.afterStop) {
        EXPECT_THROW(FailOn(server, "Lost connection to server during query"), db::ProviderError);
      }
      // A statement tells nothing new: it is refused at once.
      EXPECT_THROW(db::ServerCall{server}, db::ProviderError);
      if (!c.tries) {
        EXPECT_THROW(open(), db::ProviderError);
        continue;
      }
      {
        db::ServerCall reopen = open();
        if (opens) {
          reopen.Answered();
        } else {
          reopen.Failed(Away("Can't connect to server on 'db.example'"));
        }
      }
      if (opens) {
        EXPECT_NO_THROW(db::ServerCall{server});
        EXPECT_NO_THROW(open());
      } else {
        // Once only.
        EXPECT_THROW(open(), db::ProviderError);
        EXPECT_THROW(db::ServerCall{server}, db::ProviderError);
      }
    }
  }
}

}  // namespace

namespace {

// While the stop's one new session is under way, the run's other calls on
// that server (other threads' opens and statements) wait for what it finds,
// rather than fail at once as on a lost server: opened, they go on;
// refused, they fail.
TEST(ServerWait, CallsMadeWhileTheStopsNewSessionOpensWaitForIt) {
  const std::string server = "db.example:3306";
  using Kind = db::ServerCall::Kind;
  for (const bool opens : {true, false}) {
    for (const Kind waiting : {Kind::kOpen, Kind::kStatement}) {
      SCOPED_TRACE(std::string(opens ? "opened" : "refused") + (waiting == Kind::kOpen ? ", an open" : ", a statement"));
      testsupport::FakeClock clock;
      const testsupport::ScopedClock scoped(clock);
      const db::ServerWaits run([] { return false; });
      EXPECT_THROW(FailOn(server, "Lost connection to server during query"), db::ProviderError);
      db::EndServerWaits();
      std::optional<db::ServerCall> reopen;
      reopen.emplace(server, [] {}, db::ServerSilence{}, Kind::kOpen);
      std::promise<bool> made;
      std::thread other([&] {
        try {
          const db::ServerCall call(server, [] {}, db::ServerSilence{}, waiting);
          made.set_value(true);
        } catch (const db::ProviderError&) {
          made.set_value(false);
        }
      });
      auto result = made.get_future();
      EXPECT_EQ(result.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
      if (opens) {
        reopen->Answered();
      } else {
        reopen->Failed(Away("Can't connect to server on 'db.example'"));
      }
      other.join();
      EXPECT_EQ(result.get(), opens);
      reopen.reset();
    }
  }
}

std::string FirstValue(const db::ConnectionRef& conn, const std::string& sql) {
  db::Recordset rs;
  rs.Open(sql, conn);
  return rs.Fields().Item(0).Value().ToString();
}

// A call the server ends (another session's KILL) heard its server, however
// long it had waited before: only a call that waited its own time-out met
// silence. The stop after a KILL reads this to learn the server answers.
TEST(EndedSession, OnlyACallThatRanItsOwnTimeOutIsSilence) {
  KORM_REQUIRE_MARIADB();
  const testsupport::MariaDbServer& server = testsupport::TestMariaDb();
  const db::ConnectionRef killer = Connection();
  killer->Open(ThroughPort(server.port));
  const struct {
    const char* name;
    // Killed while its statement waits this long; none: killed idle.
    std::optional<std::chrono::milliseconds> waiting;
  } cases[] = {
      {"a session killed while idle", std::nullopt},
      {"a statement killed at once", std::chrono::milliseconds(0)},
      {"a statement killed after waiting past a second", std::chrono::milliseconds(1300)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto conn = std::make_shared<db::Connection>();
    conn->SetConnectionTimeout(1);
    // Reads wait 6 s: longer than any wait here.
    conn->SetCommandTimeout(4);
    conn->Open(ThroughPort(server.port));
    const std::string id = FirstValue(conn, "SELECT CONNECTION_ID()");
    std::thread kill;
    if (c.waiting) {
      kill = std::thread([&, wait = *c.waiting] {
        // The statement is under way once the server lists it.
        while (FirstValue(killer, "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + id +
                                      " AND INFO LIKE 'SELECT SLEEP%'") == "0")
          std::this_thread::yield();
        std::this_thread::sleep_for(wait);
        killer->Execute("KILL CONNECTION " + id);
      });
    } else {
      killer->Execute("KILL CONNECTION " + id);
    }
    try {
      conn->Execute("SELECT SLEEP(3)");
      ADD_FAILURE() << "no error";
    } catch (const com::ComError& e) {
      ASSERT_GE(conn->Errors().Count(), 1) << e.Description();
      EXPECT_TRUE(conn->Errors().Item(0).ServerAway) << e.Description();
      EXPECT_FALSE(conn->Errors().Item(0).TimedOut) << e.Description();
    }
    if (kill.joinable()) kill.join();
  }
}

}  // namespace
