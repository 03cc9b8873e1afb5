// A run's lock session that is dead on the client's side only (a proxy or
// NAT that lost its state reset the client's side, the server's stays
// open and holds the lock) never locks its user out and is never taken
// for another host: the run that recorded it as its own ends it and takes
// its lock back; a later run ends a recorded holder whose process is gone
// in this boot of this machine. A live holder, or one another machine (of
// whatever name) may hold, is refused, named with its process and machine. The server ends an idle lock
// session after a few minutes, and the run's keepalive speaks on it well
// within them.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dal/dialects/my_sql_database.h"
#include "engine/runtime/case_write_gate.h"
#include "host/case_write_lock.h"
#include "host/database_lock.h"
#include "host/lock_keep_alive.h"
#include "platform/db/recordset.h"
#include "platform/process/process_identity.h"
#include "tests/host/hooked_site.h"
#include "tests/host/program_run.h"
#include "tests/host/server_database.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/tcp_proxy.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

constexpr int32_t kSite = 20;

std::string CaseId(int n) { return hosttest::NumberedCaseId("DEAD5E55", n); }

std::string Machine() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

// The ID of a process that ran and ended.
pid_t EndedProcess() {
  pid_t pid = 0;
  char name[] = "true";
  char* argv[] = {name, nullptr};
  if (posix_spawnp(&pid, name, nullptr, nullptr, argv, environ) != 0) return 0;
  int status = 0;
  waitpid(pid, &status, 0);
  return pid;
}

class DeadLockSession : public ::testing::Test {
 protected:
  void SetUp() override {
    KORM_REQUIRE_MARIADB();
    database.emplace();
    proxy.emplace(testsupport::TestMariaDb().port);
    throughProxy = testsupport::TestMariaDb();
    throughProxy.port = proxy->port();
    ASSERT_EQ(hosttest::MakeServerHost(base, database->name(), scratch.path(), throughProxy).code, 0);
    database->Exec("UPDATE Site SET MaxThreads = '1', ItemInterval = '0' WHERE ID = " + std::to_string(kSite));
    for (int n = 1; n <= 3; ++n) {
      database->Exec("INSERT INTO CaseInfo (ID, SiteID, PubNO, CaseTypeID, DownloadStatusID, IsDeleted, CreatedBy) "
                     "VALUES ('" + CaseId(n) + "', '20', 'WO" + std::to_string(n) + "', '99', '0', '0', 'alice')");
    }
    server = std::make_shared<korm::dal::CMySqlDatabase>();
    server->SetConnStr(hosttest::ServerConnectionString(database->name(), throughProxy));
    site.emplace(kSite);
  }
  void TearDown() override { brivo::SetCaseWriteGate(nullptr); }

  std::string LockName() const {
    return brivo::host::ServerLockName(database->Connect(), database->name(), "alice");
  }
  // The server connection that holds alice's lock, "0" for none.
  std::string LockHolder() const { return database->Query("SELECT IFNULL(IS_USED_LOCK('" + LockName() + "'), 0)"); }
  bool SessionLives(const std::string& id) const {
    return database->Query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + id) == "1";
  }
  // Resets the client's side of the server connection id (it runs through
  // the proxy); the server's side stays open and keeps what it holds.
  void ResetClientSide(const std::string& id) {
    const std::string from = database->Query("SELECT HOST FROM information_schema.PROCESSLIST WHERE ID = " + id);
    ASSERT_TRUE(proxy->ResetClientSide(std::stoi(from.substr(from.rfind(':') + 1)))) << from;
  }
  std::string States() const {
    return database->Query("SELECT DownloadStatusID FROM CaseInfo WHERE PubNO LIKE 'WO%' ORDER BY ID");
  }
  std::string Where() const {
    return "the database " + database->name() + " on 127.0.0.1:" + std::to_string(proxy->port());
  }
  hosttest::Outcome Download() const {
    return hosttest::RunInProcess({"download", "--base", base, "--user", "alice", "--all"});
  }

  testsupport::TempDir work;
  testsupport::TempDir scratch;
  std::string base = work / "alice";
  std::optional<hosttest::OwnServerDatabase> database;
  std::optional<testsupport::TcpProxy> proxy;
  testsupport::MariaDbServer throughProxy;
  std::shared_ptr<korm::dal::CMySqlDatabase> server;
  std::optional<hosttest::HookedSite> site;
};

TEST_F(DeadLockSession, ARunsOwnSessionDeadOnItsClientSideIsEndedAndItsLockTakenBack) {
  testsupport::FastClock fast;
  const testsupport::ScopedClock scoped{fast};
  const struct {
    const char* name;
    // The run's own session is reset during its first case; otherwise a
    // host of this process held the lock before the run, and its session
    // was reset before it ended.
    bool duringTheRun;
  } cases[] = {{"reset during the run", true}, {"reset before a host of this process ended", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    database->Exec("UPDATE CaseInfo SET DownloadStatusID = '0' WHERE PubNO LIKE 'WO%'");
    site->Reset();
    std::string reset;
    if (!c.duringTheRun) {
      auto host = brivo::host::LockDatabases({server}, "alice", "download", scratch.path());
      reset = LockHolder();
      ResetClientSide(reset);
    }
    hosttest::SiteMoments moments;
    if (c.duringTheRun) {
      moments.during = [&](int n) {
        if (n != 1) return;
        reset = LockHolder();
        ResetClientSide(reset);
      };
    }
    site->At(moments);
    ASSERT_TRUE(SessionLives(LockHolder()) || c.duringTheRun);
    const hosttest::Outcome o = Download();
    site->At({});
    EXPECT_EQ(o.code, 0) << o.out << o.err;
    // No other host is named: there is none.
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out.find("another brivo"), std::string::npos) << o.out;
    EXPECT_EQ(States(), "8,8,8");
    EXPECT_EQ(site->Started(), 3);
    ASSERT_NE(reset, "0");
    EXPECT_FALSE(SessionLives(reset)) << "the dead session " << reset << " was not ended";
    EXPECT_EQ(LockHolder(), "0");
  }
}

// A session of another process holds alice's lock, recorded in HostLock
// with its machine's name and boot, its process ID space and its process
// with that process's start, as a host writes it.
TEST_F(DeadLockSession, ARecordedHolderIsEndedOnlyWhenItsProcessIsProvedGone) {
  testsupport::FastClock fast;
  const testsupport::ScopedClock scoped{fast};
  // A first run makes the table of the lock's takers.
  ASSERT_EQ(Download().code, 0);
  const pid_t ended = EndedProcess();
  ASSERT_NE(ended, 0);
  const pid_t live = getppid();
  const std::optional<long long> liveStart = proc::ProcessStart(live);
  ASSERT_TRUE(liveStart.has_value());
  const std::string boot = proc::ThisBoot();
  const std::string space = proc::ThisProcessSpace();
  ASSERT_FALSE(boot.empty());
  ASSERT_FALSE(space.empty());
  // A clone of this machine: same name, same initial process space, its
  // own boot.
  const std::string cloneBoot = boot.substr(0, boot.find('/') + 1) + "0f0e0d0c-0b0a-4908-8706-050403020100";
  const std::string uptime =
      database->Query("SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = 'UPTIME'");
  enum class Named { kTaken, kProcess, kContainer, kSessionOnly };
  const struct {
    const char* name;
    std::string machine;
    std::string boot;  // "NULL" for none recorded
    std::string space;
    pid_t process;
    long long start;
    std::string since;  // when the holder recorded itself
    Named named;
  } cases[] = {
      {"a process gone in this boot", Machine(), boot, space, ended, 1, "NOW()", Named::kTaken},
      {"its number given to another process since", Machine(), boot, space, live, *liveStart + 1, "NOW()",
       Named::kTaken},
      {"a live process in this boot", Machine(), boot, space, live, *liveStart, "NOW()", Named::kProcess},
      {"a clone of this machine of the same name", Machine(), cloneBoot, space, ended, 1, "NOW()", Named::kProcess},
      {"a process on another machine", "far-away-host", cloneBoot, space, ended, 1, "NOW()", Named::kProcess},
      {"a holder that recorded no boot", Machine(), "NULL", space, ended, 1, "NOW()", Named::kProcess},
      // A container on this machine counts its processes apart.
      {"a process of another process ID space in this boot", Machine(), boot, "pid:[1]", ended, 1, "NOW()",
       Named::kContainer},
      // The session number was given again after the server restarted.
      {"a record from before the server started", Machine(), boot, space, ended, 1,
       "NOW() - INTERVAL " + uptime + " + 100 SECOND", Named::kSessionOnly},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    database->Exec("UPDATE CaseInfo SET DownloadStatusID = '0' WHERE PubNO LIKE 'WO%'");
    site->Reset();
    const db::ConnectionRef holder = database->Connect();
    // The server frees the lock of the run before closes a moment later.
    holder->Execute("SELECT GET_LOCK('" + LockName() + "', 10)");
    const std::string id = LockHolder();
    ASSERT_NE(id, "0");
    holder->Execute("UPDATE HostLock SET Session = " + id + ", Since = " + c.since + ", Machine = '" + c.machine +
                    "', Process = " + std::to_string(c.process) + ", ProcessSpace = '" + c.space +
                    "', Boot = " + (c.boot == "NULL" ? c.boot : "'" + c.boot + "'") +
                    ", ProcessStart = " + std::to_string(c.start) + " WHERE Name = '" + LockName() + "'");
    const hosttest::Outcome o = Download();
    if (c.named == Named::kTaken) {
      EXPECT_EQ(o.code, 0) << o.out << o.err;
      EXPECT_EQ(o.err, "");
      EXPECT_EQ(States(), "8,8,8");
      EXPECT_FALSE(SessionLives(id));
      continue;
    }
    EXPECT_EQ(o.code, 1) << o.out << o.err;
    EXPECT_EQ(o.err.rfind("brivo download: another brivo of user alice is working on " + Where() +
                              " (server connection " + id + " from 127.0.0.1:",
                          0),
              0u)
        << o.err;
    const std::string process = std::to_string(c.process);
    switch (c.named) {
      case Named::kProcess:
        EXPECT_NE(o.err.find(", brivo process " + process + " on " + c.machine + ")"), std::string::npos) << o.err;
        break;
      case Named::kContainer:
        EXPECT_NE(o.err.find(", brivo process " + process + " in another process space (a container) on " +
                             c.machine + ")"),
                  std::string::npos)
            << o.err;
        break;
      default:
        EXPECT_EQ(o.err.find("brivo process"), std::string::npos) << o.err;
    }
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
    EXPECT_EQ(States(), "0,0,0");
    EXPECT_TRUE(SessionLives(id));
    holder->Close();
  }
}

// The server's clean-up of a lock session is bounded, and the run's
// keepalive speaks within it: a lock session the server ended while no
// case ran is taken again by the keepalive.
TEST_F(DeadLockSession, TheKeepaliveSpeaksWithinTheServersIdleBound) {
  const brivo::host::ServerKeyLocks keys = brivo::host::HoldServerKeys(*server, {"keepalive"}, 0);
  ASSERT_TRUE(keys.session);
  db::Recordset rs;
  rs.Open("SELECT @@SESSION.wait_timeout", keys.session);
  EXPECT_EQ(rs.Fields().Item(0).Value().ToString(), std::to_string(brivo::host::kLockSessionIdle.count()));
  EXPECT_LE(brivo::host::kLockSessionIdle, std::chrono::minutes(10));
  EXPECT_GE(brivo::host::kLockSessionIdle, 3 * brivo::host::kLockKeepAlive);

  auto locks = brivo::host::LockDatabases({server}, "alice", "download", scratch.path());
  brivo::host::GuardedCaseWrites guard(locks);
  const std::string first = LockHolder();
  database->Exec("KILL " + first);
  {
    const brivo::host::LockKeepAlive keepAlive(guard.Lock(), std::chrono::milliseconds(20));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while ((LockHolder() == "0" || LockHolder() == first) && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(LockHolder(), "0");
  EXPECT_NE(LockHolder(), first);
  EXPECT_EQ(*guard.Lock().Lost(), "");
}

}  // namespace
