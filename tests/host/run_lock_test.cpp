// A download run on a server database holds its user's lock from its first
// case to its last write: a lock whose session the server ended (a KILL, a
// restart) is taken again where it is free; one another host of the user
// took meanwhile, or held and let go, stops the run, which starts no
// further case and writes nothing to the cases that host holds now. A case
// a live host of another user holds is refused; one whose host ended is
// taken.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bll/enums.h"
#include "dal/dialects/my_sql_database.h"
#include "engine/runtime/case_write_gate.h"
#include "host/commands.h"
#include "host/database_lock.h"
#include "host/server_lock.h"
#include "platform/com/error.h"
#include "platform/db/connection.h"
#include "tests/host/hooked_site.h"
#include "tests/host/server_database.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int32_t kSite = 20;

std::string CaseId(int n) { return hosttest::NumberedCaseId("10C4ED00", n); }

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

Outcome Brivo(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = brivo::host::RunBrivo(args, out, err);
  return {code, out.str(), err.str()};
}

class RunLock : public ::testing::Test {
 protected:
  // The site's real class comes back after each test.
  std::optional<hosttest::HookedSite> site;
  void SetUp() override {
    KORM_REQUIRE_MARIADB();
    database = std::make_unique<hosttest::OwnServerDatabase>();
    site.emplace(kSite);
    ASSERT_EQ(hosttest::MakeServerHost(alice, database->name(), scratch.path()).code, 0);
    database->Exec("UPDATE Site SET MaxThreads = '1', ItemInterval = '0' WHERE ID = " + std::to_string(kSite));
    for (int n = 1; n <= 3; ++n) {
      database->Exec("INSERT INTO CaseInfo (ID, SiteID, PubNO, CaseTypeID, DownloadStatusID, IsDeleted, CreatedBy) "
                     "VALUES ('" + CaseId(n) + "', '20', 'WO" + std::to_string(n) + "', '99', '0', '0', 'alice')");
    }
    server = std::make_shared<korm::dal::CMySqlDatabase>();
    server->SetConnStr(hosttest::ServerConnectionString(database->name()));
  }
  void TearDown() override {
    // A run that lost its lock leaves its refusing gate for the life of the
    // process; the tests that follow in this program start without one.
    brivo::SetCaseWriteGate(nullptr);
  }

  // The server connection that holds user's lock, 0 for none.
  std::string LockHolder(const std::string& user) const {
    const db::ConnectionRef conn = database->Connect();
    return database->Query("SELECT IFNULL(IS_USED_LOCK('" +
                           brivo::host::ServerLockName(conn, database->name(), user) + "'), 0)");
  }
  // The server frees a lock once it has seen its session end (a host's end,
  // a KILL), a moment after the client let go.
  void WaitUntilFree(const std::string& user) const {
    WaitWhileHeldBy(user, [](const std::string& h) { return h != "0"; });
  }
  // Until the server has let go of session's hold on user's lock (another
  // may hold it then).
  void WaitUntilLetGo(const std::string& user, const std::string& session) const {
    WaitWhileHeldBy(user, [&](const std::string& h) { return h == session; });
  }
  template <typename Holding>
  void WaitWhileHeldBy(const std::string& user, Holding holding) const {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (holding(LockHolder(user)) && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::string States() const {
    return database->Query("SELECT DownloadStatusID FROM CaseInfo WHERE PubNO LIKE 'WO%' ORDER BY ID");
  }
  // A second host of user on the database, as far as its lock goes.
  std::optional<brivo::host::DatabaseLocks> SecondHost(const std::string& user, std::string* refusal = nullptr) {
    try {
      return brivo::host::LockDatabases({server}, user, "download", second.path());
    } catch (const std::runtime_error& e) {
      if (refusal) *refusal = e.what();
      return std::nullopt;
    }
  }

  // Ends the run's lock session and takes the lock for a second host of
  // user. The run's keepalive may take its lock back first: its new
  // session is ended then too.
  std::optional<brivo::host::DatabaseLocks> KillAndTake(const std::string& user) {
    for (int tries = 0; tries < 50; ++tries) {
      if (const std::string holder = LockHolder("alice"); holder != "0") {
        try {
          database->Exec("KILL " + holder);
        } catch (const com::ComError&) {  // a session that ended by itself meanwhile
        }
      }
      if (auto taken = SecondHost(user)) return taken;
    }
    return std::nullopt;
  }

  testsupport::TempDir work;
  testsupport::TempDir scratch;
  testsupport::TempDir second;
  std::string alice = work / "alice";
  std::unique_ptr<hosttest::OwnServerDatabase> database;
  std::shared_ptr<korm::dal::CMySqlDatabase> server;
};

TEST_F(RunLock, TheRunHoldsItsLockWhateverHappensToItsSession) {
  const std::string where =
      "the database " + database->name() + " on 127.0.0.1:" + std::to_string(testsupport::TestMariaDb().port);
  const std::string lost = "brivo download: this run lost its lock on " + where +
                           " (its server session ended) and another brivo of user alice holds it now (server "
                           "connection ";
  std::optional<brivo::host::DatabaseLocks> other;
  const struct {
    const char* name;
    // During the first case.
    std::function<void()> act;
    int code;
    std::string err;
    std::string states;
    // DownloadStatusID and ModifiedBy of the first case.
    std::string first;
    int started;
    // What err may also begin with: the run looked while that host was on.
    std::string orErr = {};
  } cases[] = {
      {"the lock's session killed",
       [&] { database->Exec("KILL " + LockHolder("alice")); }, 0, "", "8,8,8", "8|alice", 3},
      {"every session of the run ended, as a server restart ends them",
       [&] {
         const std::string ids = database->Query("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '" +
                                                 database->name() + "' AND ID <> CONNECTION_ID()");
         std::size_t start = 0;
         while (start < ids.size()) {
           const std::size_t end = std::min(ids.find(',', start), ids.size());
           try {
             database->Exec("KILL " + ids.substr(start, end - start));
           } catch (const com::ComError&) {  // a session that ended by itself meanwhile
           }
           start = end + 1;
         }
       },
       0, "", "8,8,8", "8|alice", 3},
      // The second host holds the third case at Downloading.
      {"the lock's session killed and a second host of the user taking the lock",
       [&] {
         auto taken = KillAndTake("alice");
         ASSERT_TRUE(taken);
         other.emplace(std::move(*taken));
         database->Exec("UPDATE CaseInfo SET DownloadStatusID = '2' WHERE ID = '" + CaseId(3) + "'");
       },
       1, lost, "2,0,2", "2|alice", 1},
      // The second host takes over the case under way: the first run's
      // final save of it is left out.
      {"the lock's session killed and a second host of the user taking the case under way",
       [&] {
         auto taken = KillAndTake("alice");
         ASSERT_TRUE(taken);
         other.emplace(std::move(*taken));
         database->Exec("UPDATE CaseInfo SET DownloadStatusID = '2', ModifiedBy = 'second' WHERE ID = '" +
                        CaseId(1) + "'");
       },
       1, lost, "2,0,0", "2|second", 1},
      // Another spelling of the user takes the free lock, downloads every
      // case and ends before the first run takes its lock again: that run
      // writes nothing more, its case under way included.
      {"the lock's session killed and a second host of the user working meanwhile",
       [&] {
         auto taken = KillAndTake("ALICE");
         ASSERT_TRUE(taken);
         database->Exec("UPDATE CaseInfo SET DownloadStatusID = '8', ModifiedBy = 'ALICE' WHERE PubNO LIKE 'WO%'");
         // That host ends, as far as the server knows; a run that looked
         // while it still worked says so.
         const std::string session = LockHolder("alice");
         taken.reset();
         WaitUntilLetGo("alice", session);
       },
       1,
       "brivo download: this run lost its lock on " + where +
           " (its server session ended) and another brivo of user alice held it meanwhile; this run stopped and "
           "wrote nothing more",
       "8,8,8", "8|ALICE", 1, lost.substr(0, lost.find(" (server connection"))},
  };
  testsupport::FastClock fast;
  testsupport::ScopedClock scoped{fast};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    database->Exec("UPDATE CaseInfo SET DownloadStatusID = '0', ModifiedBy = NULL WHERE PubNO LIKE 'WO%'");
    site->Reset();
    std::string refused;
    std::string killed;
    hosttest::SiteMoments moments;
    moments.during = [&](int n) {
      if (n == 1) {
        killed = LockHolder("alice");
        c.act();
      }
      // While the run goes on, its lock refuses a second host of the user.
      if (n == 2 && !SecondHost("alice", &refused)) {
        EXPECT_NE(LockHolder("alice"), killed);
      }
    };
    site->At(moments);
    const Outcome o = Brivo({"download", "--base", alice, "--user", "alice", "--all"});
    site->At({});
    EXPECT_EQ(o.code, c.code) << o.out << o.err;
    EXPECT_EQ(States(), c.states);
    EXPECT_EQ(database->Query("SELECT DownloadStatusID, ModifiedBy FROM CaseInfo WHERE ID = '" + CaseId(1) + "'"),
              c.first);
    EXPECT_EQ(site->Started(), c.started);
    if (c.err.empty()) {
      EXPECT_EQ(o.err, "");
      EXPECT_NE(refused.find("another brivo of user alice is working on " + where), std::string::npos) << refused;
    } else {
      // One line that names the cause; no summary of cases that are another host's now.
      EXPECT_TRUE(o.err.starts_with(c.err) || (!c.orErr.empty() && o.err.starts_with(c.orErr))) << o.err;
      EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
      EXPECT_EQ(o.out.find("Summary:"), std::string::npos) << o.out;
    }
    other.reset();
    WaitUntilFree("alice");
  }
  // A run after them all holds its lock as before.
  database->Exec("UPDATE CaseInfo SET DownloadStatusID = '0' WHERE PubNO LIKE 'WO%'");
  const Outcome last = Brivo({"download", "--base", alice, "--user", "alice", "--all"});
  EXPECT_EQ(last.code, 0) << last.out << last.err;
  EXPECT_EQ(States(), "8,8,8");
}

// The engine's clock sped up, but for the lock's keepalive, which waits a
// real minute: the run looks at its locks only as it writes.
class UnkeptClock : public testsupport::FastClock {
 public:
  std::optional<std::chrono::nanoseconds> RealWait(std::chrono::milliseconds duration) const override {
    if (duration >= brivo::host::kLockKeepAlive) return std::nullopt;
    return FastClock::RealWait(duration);
  }
};

// The run's lock session ends in its first case, as the server ends one
// idle past its bound (the run's machine suspended), and before the run
// wakes bob downloads that case and dave deletes the second, each letting
// go of it again. The run's final save of its case is left out: the case
// stays as bob left it, the run ends with one line naming both cases, and
// the third case stays as it was.
TEST_F(RunLock, ARunThatWakesAfterAnotherHostWorkedItsCasesWritesNothingOverThem) {
  const std::string where =
      "the database " + database->name() + " on 127.0.0.1:" + std::to_string(testsupport::TestMariaDb().port);
  UnkeptClock clock;
  testsupport::ScopedClock scoped{clock};
  hosttest::SiteMoments moments;
  moments.during = [&](int n) {
    if (n != 1) return;
    std::thread others([&] {
      database->Exec("KILL " + LockHolder("alice"));
      hosttest::WaitUntilNoLockHeld(*database);
      {
        auto bob = SecondHost("bob");
        ASSERT_TRUE(bob);
        ASSERT_EQ(bob->HoldCases({{CaseId(1), "alice"}}), "");
        // bob's run ends it in error, which this run's fetch would end finished.
        database->Exec("UPDATE CaseInfo SET DownloadStatusID = '3', ErrInfo = 'refused', CreatedBy = 'bob', "
                       "ModifiedBy = 'bob' WHERE ID = '" + CaseId(1) + "'");
      }
      {
        auto dave = SecondHost("dave");
        ASSERT_TRUE(dave);
        ASSERT_EQ(dave->HoldCase(CaseId(2), "alice"), "");
        database->Exec("DELETE FROM CaseInfo WHERE ID = '" + CaseId(2) + "'");
      }
      hosttest::WaitUntilNoLockHeld(*database);
    });
    others.join();
  };
  site->At(moments);
  const Outcome o = Brivo({"download", "--base", alice, "--user", "alice", "--all"});
  site->At({});
  EXPECT_EQ(o.code, 1) << o.out << o.err;
  EXPECT_EQ(o.err, "brivo download: this run lost its lock on " + where +
                       " (its server session ended) and another brivo held cases of this run meanwhile (" + CaseId(1) +
                       " " + CaseId(2) +
                       "); this run left those as that host left them, stopped and wrote nothing more, its unfinished "
                       "cases are left to a later run\n");
  EXPECT_EQ(o.out.find("Summary:"), std::string::npos) << o.out;
  EXPECT_EQ(database->Query("SELECT ID, DownloadStatusID, ErrInfo, CreatedBy, ModifiedBy FROM CaseInfo WHERE PubNO "
                            "LIKE 'WO%' ORDER BY ID"),
            CaseId(1) + "|3|refused|bob|bob," + CaseId(3) + "|0|NULL|alice|NULL");
  EXPECT_EQ(site->Started(), 1);
}

// bob names one of alice's cases: refused while a live host of alice holds
// it in its run, whatever its state; a case alice's live host does not hold
// (a new one no run started, while her run works another), or whose host
// ended, is bob's.
TEST_F(RunLock, ACaseALiveHostOfAnotherUserHoldsIsRefused) {
  const std::string bob = work / "bob";
  ASSERT_EQ(hosttest::MakeServerHost(bob, database->name(), scratch.path()).code, 0);
  const struct {
    const char* state;
    int aliceHolds;  // the case alice's live host holds; 0: no live host
    bool refused;
  } cases[] = {{"2", 1, true}, {"0", 1, true}, {"1", 1, true}, {"0", 2, false}, {"2", 0, false}};
  testsupport::FastClock fast;
  testsupport::ScopedClock scoped{fast};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " alice holds " + std::to_string(c.aliceHolds));
    database->Exec(std::string("UPDATE CaseInfo SET CreatedBy = 'alice', DownloadStatusID = '") + c.state +
                   "' WHERE ID = '" + CaseId(1) + "'");
    WaitUntilFree("alice");
    WaitUntilFree("bob");
    std::optional<brivo::host::DatabaseLocks> aliceHost;
    if (c.aliceHolds != 0) {
      auto taken = SecondHost("alice");
      ASSERT_TRUE(taken);
      aliceHost.emplace(std::move(*taken));
      ASSERT_EQ(aliceHost->HoldCase(CaseId(c.aliceHolds), "alice"), "");
    }
    site->Reset();
    const Outcome o = Brivo({"download", "--base", bob, "--user", "bob", CaseId(1)});
    if (c.refused) {
      EXPECT_EQ(o.code, 1);
      // One line naming the holder.
      const std::string line = "brivo download: case " + CaseId(1) + " is being downloaded by another brivo of user "
                               "alice on the database " + database->name() + " on 127.0.0.1:" +
                               std::to_string(testsupport::TestMariaDb().port) + " (server connection " +
                               LockHolder("alice") + " from 127.0.0.1:";
      EXPECT_EQ(o.err.rfind(line, 0), 0u) << o.err;
      EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
      EXPECT_EQ(site->Started(), 0);
      EXPECT_EQ(database->Query("SELECT CreatedBy, DownloadStatusID FROM CaseInfo WHERE ID = '" + CaseId(1) + "'"),
                std::string("alice|") + c.state);
    } else {
      EXPECT_EQ(o.code, 0) << o.out << o.err;
      EXPECT_EQ(site->Started(), 1);
      EXPECT_EQ(database->Query("SELECT CreatedBy, DownloadStatusID FROM CaseInfo WHERE ID = '" + CaseId(1) + "'"),
                "bob|8");
    }
  }
  // A case held by a run whose lock session the server ended is free again;
  // the run takes it again with its lock, unless another host took it.
  WaitUntilFree("alice");
  auto aliceHost = SecondHost("alice");
  ASSERT_TRUE(aliceHost);
  ASSERT_EQ(aliceHost->HoldCase(CaseId(1), "alice"), "");
  database->Exec("KILL " + LockHolder("alice"));
  WaitUntilFree("alice");
  auto bobHost = SecondHost("bob");
  ASSERT_TRUE(bobHost);
  EXPECT_EQ(bobHost->HoldCase(CaseId(1), "alice"), "");
  EXPECT_NE(aliceHost->Check().find("another brivo holds one of its cases now"), std::string::npos);
}

}  // namespace

namespace {

// bob deletes one of alice's cases: refused while alice's live host holds it
// in its run, naming that host; alice's own live host keeps her from
// deleting any case; once her host ended, the case goes.
TEST_F(RunLock, ACaseALiveHostHoldsIsNotDeleted) {
  const std::string bob = work / "bob";
  ASSERT_EQ(hosttest::MakeServerHost(bob, database->name(), scratch.path()).code, 0);
  {
    auto aliceHost = SecondHost("alice");
    ASSERT_TRUE(aliceHost);
    ASSERT_EQ(aliceHost->HoldCase(CaseId(1), "alice"), "");
    const Outcome byBob = Brivo({"case", "delete", "--base", bob, "--user", "bob", CaseId(1)});
    EXPECT_EQ(byBob.code, 1);
    EXPECT_NE(byBob.err.find("brivo case delete: case " + CaseId(1) + " is being downloaded by another brivo of "
                             "user alice on the database " + database->name()),
              std::string::npos)
        << byBob.err;
    const Outcome byAlice = Brivo({"case", "delete", "--base", alice, "--user", "alice", CaseId(1)});
    EXPECT_EQ(byAlice.code, 1);
    EXPECT_NE(byAlice.err.find("another brivo of user alice is working on the database " + database->name()),
              std::string::npos)
        << byAlice.err;
    EXPECT_EQ(database->Query("SELECT COUNT(*) FROM CaseInfo WHERE ID = '" + CaseId(1) + "'"), "1");
  }
  const Outcome after = Brivo({"case", "delete", "--base", bob, "--user", "bob", CaseId(1)});
  EXPECT_EQ(after.code, 0) << after.err;
  EXPECT_EQ(database->Query("SELECT COUNT(*) FROM CaseInfo WHERE ID = '" + CaseId(1) + "'"), "0");
}

}  // namespace

namespace {

// The refusal of a case another host holds tells how long that host's
// server session has been connected (not how long it has been idle): a run
// that took its lock 100 s ago and was quiet since shows 100 s. Only a
// record of the server's present life is read, so the shift stays within
// the test server's uptime.
TEST_F(RunLock, ARefusalTellsHowLongTheHoldingSessionHasBeenConnected) {
  const std::string bob = work / "bob";
  ASSERT_EQ(hosttest::MakeServerHost(bob, database->name(), scratch.path()).code, 0);
  auto aliceHost = SecondHost("alice");
  ASSERT_TRUE(aliceHost);
  ASSERT_EQ(aliceHost->HoldCase(CaseId(1), "alice"), "");
  const int uptime = std::stoi(
      database->Query("SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = 'UPTIME'"));
  const int shift = std::clamp(uptime - 2, 0, 100);
  database->Exec("UPDATE HostLock SET Since = Since - INTERVAL " + std::to_string(shift) + " SECOND");
  const Outcome o = Brivo({"download", "--base", bob, "--user", "bob", CaseId(1)});
  EXPECT_EQ(o.code, 1);
  const std::string said = ", connected for ";
  const std::size_t at = o.err.find(said);
  ASSERT_NE(at, std::string::npos) << o.err;
  const int seconds = std::stoi(o.err.substr(at + said.size()));
  EXPECT_GE(seconds, shift) << o.err;
  EXPECT_LT(seconds, shift + 60) << o.err;
}

// A case deleted between the run's reading of the cases named and its hold
// on them (the server deletes it as the run reads the case's site): the run
// says so and starts no engine.
TEST_F(RunLock, ANamedCaseDeletedWhileTheRunTakesItIsTold) {
  database->Exec("RENAME TABLE Site TO SiteRows");
  database->Exec("CREATE FUNCTION DeleteTheCase() RETURNS INT MODIFIES SQL DATA BEGIN DELETE FROM CaseInfo "
                 "WHERE ID = '" + CaseId(2) + "'; RETURN 1; END");
  database->Exec("CREATE VIEW Site AS SELECT * FROM SiteRows WHERE DeleteTheCase() = 1");
  const Outcome o = Brivo({"download", "--base", alice, "--user", "alice", CaseId(2)});
  EXPECT_EQ(o.code, 1) << o.out;
  EXPECT_EQ(o.err, "brivo download: case " + CaseId(2) +
                       " was deleted while this download was taking it; nothing was downloaded\n");
  EXPECT_EQ(o.out.find("did not start"), std::string::npos) << o.out;
  EXPECT_EQ(site->Started(), 0);
}

}  // namespace
