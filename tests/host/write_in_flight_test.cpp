// A run's write of a case that passed the check of its lock and is still
// on its way when the run loses that lock (its machine suspended, a slow
// link): another host takes the case and finishes it, then the write
// arrives. The write carries the run's lock in its own statement, so it
// lands on nothing: the other host's result stays, and the run ends with
// the line that names the case as that host left it.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dal/dialects/my_sql_database.h"
#include "engine/runtime/adapter_state.h"
#include "engine/runtime/case_write_gate.h"
#include "host/commands.h"
#include "host/database_lock.h"
#include "host/server_lock.h"
#include "platform/com/error.h"
#include "platform/com/variant.h"
#include "platform/db/connection.h"
#include "tests/host/hooked_site.h"
#include "tests/host/server_database.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int32_t kSite = 20;

std::string CaseId(int n) { return hosttest::NumberedCaseId("F11C4700", n); }

// The engine's clock sped up, but for the lock's keepalive, which waits a
// real minute: the run looks at its locks only as it writes.
class UnkeptClock : public testsupport::FastClock {
 public:
  std::optional<std::chrono::nanoseconds> RealWait(std::chrono::milliseconds duration) const override {
    if (duration >= brivo::host::kLockKeepAlive) return std::nullopt;
    return FastClock::RealWait(duration);
  }
};

template <typename Done>
void WaitUntil(Done done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

class WriteInFlight : public ::testing::Test {
 protected:
  void SetUp() override {
    KORM_REQUIRE_MARIADB();
    database = std::make_unique<hosttest::OwnServerDatabase>();
    site.emplace(kSite);
    ASSERT_EQ(hosttest::MakeServerHost(alice, database->name(), scratch.path()).code, 0);
    database->Exec("UPDATE Site SET MaxThreads = '1', ItemInterval = '0' WHERE ID = " + std::to_string(kSite));
    database->Exec("INSERT INTO CaseInfo (ID, SiteID, PubNO, CaseTypeID, DownloadStatusID, IsDeleted, CreatedBy) "
                   "VALUES ('" + CaseId(1) + "', '20', 'WO1', '99', '0', '0', 'alice')");
    server = std::make_shared<korm::dal::CMySqlDatabase>();
    server->SetConnStr(hosttest::ServerConnectionString(database->name()));
  }
  void TearDown() override {
    // A run that lost its lock leaves its refusing gate for the life of the
    // process; the tests that follow start without one.
    brivo::SetCaseWriteGate(nullptr);
  }

  std::string LockHolder(const std::string& user) const {
    const db::ConnectionRef conn = database->Connect();
    return database->Query("SELECT IFNULL(IS_USED_LOCK('" +
                           brivo::host::ServerLockName(conn, database->name(), user) + "'), 0)");
  }
  // Updates of the case under way (held by the table's lock: nothing else
  // writes it meanwhile).
  std::string WaitingUpdates() const {
    return database->Query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID <> CONNECTION_ID() AND "
                           "INFO LIKE '%UPDATE CaseInfo%" + CaseId(1) + "%'");
  }

  testsupport::TempDir work;
  testsupport::TempDir scratch;
  testsupport::TempDir second;
  std::string alice = work / "alice";
  std::unique_ptr<hosttest::OwnServerDatabase> database;
  std::shared_ptr<korm::dal::CMySqlDatabase> server;
  std::optional<hosttest::HookedSite> site;
};

// The run's final save of its case waits on its way (a table lock of the
// server's holds it, as a proxy holds a statement; a row lock would be
// waited for a moment only): meanwhile its lock
// session ends, and bob takes the case, writes his result and lets go.
// Then the save goes on: it finds no row it may write, nothing of it
// lands, and the run's line says the case is as bob left it, which it is.
TEST_F(WriteInFlight, ASaveThatArrivesAfterAnotherHostFinishedTheCaseWritesNothing) {
  UnkeptClock clock;
  testsupport::ScopedClock scoped{clock};
  const std::string where =
      "the database " + database->name() + " on 127.0.0.1:" + std::to_string(testsupport::TestMariaDb().port);
  const db::ConnectionRef holding = database->Connect();
  // Once the save waits: the run's lock session ends, and bob takes the
  // case, writes his result (on the session that holds the row) and lets go.
  const auto bobsPart = [&] {
    WaitUntil([&] { return WaitingUpdates() != "0"; });
    ASSERT_NE(WaitingUpdates(), "0");
    database->Exec("KILL " + LockHolder("alice"));
    WaitUntil([&] { return LockHolder("alice") == "0"; });
    {
      std::optional<brivo::host::DatabaseLocks> locks =
          brivo::host::LockDatabases({server}, "bob", "download", second.path());
      ASSERT_EQ(locks->HoldCases({{CaseId(1), "alice"}}), "");
      holding->Execute("UPDATE CaseInfo SET Name = 'bob''s result', DownloadStatusID = '8', CreatedBy = 'bob', "
                       "ModifiedBy = 'bob' WHERE ID = '" + CaseId(1) + "'");
    }
    hosttest::WaitUntilNoLockHeld(*database);
  };
  std::thread bob;
  hosttest::SiteMoments moments;
  moments.loaded = [&](int n) {
    if (n != 1) return;
    // The run's own result, which must not land.
    brivo::ThreadAdapterState().g_CaseInfo->setAttributeValue("Name", com::Variant("alice's result"));
    holding->Execute("LOCK TABLES CaseInfo WRITE");
    bob = std::thread([&] {
      try {
        bobsPart();
      } catch (const com::ComError& e) {
        ADD_FAILURE() << e.Description();
      }
      // However bob's part ended, the save goes on.
      holding->Execute("UNLOCK TABLES");
    });
  };
  site->At(moments);
  std::ostringstream out, err;
  const int code = brivo::host::RunBrivo({"download", "--base", alice, "--user", "alice", "--all"}, out, err);
  site->At({});
  if (bob.joinable()) bob.join();
  EXPECT_EQ(code, 1) << out.str() << err.str();
  EXPECT_EQ(err.str(), "brivo download: this run lost its lock on " + where +
                           " (its server session ended) and another brivo held cases of this run meanwhile (" +
                           CaseId(1) +
                           "); this run left those as that host left them, stopped and wrote nothing more, its "
                           "unfinished cases are left to a later run\n");
  EXPECT_EQ(database->Query("SELECT Name, DownloadStatusID, CreatedBy, ModifiedBy FROM CaseInfo"),
            "bob's result|8|bob|bob");
}

// The condition a run's writes carry, on a statement that names three
// cases: the run's own, one another host holds and one nobody holds. It
// writes the run's own case and the free one, never the other host's;
// once the run's lock session ended, none.
TEST_F(WriteInFlight, TheRunsConditionWritesNoCaseAnotherHostHoldsNorAnyOnceItsSessionEnded) {
  for (int n : {2, 3}) {
    database->Exec("INSERT INTO CaseInfo (ID, SiteID, PubNO, CaseTypeID, DownloadStatusID, IsDeleted, CreatedBy) "
                   "VALUES ('" + CaseId(n) + "', '20', 'WO" + std::to_string(n) + "', '99', '0', '0', 'alice')");
  }
  std::optional<brivo::host::DatabaseLocks> run = brivo::host::LockDatabases({server}, "alice", "download", alice);
  std::optional<brivo::host::DatabaseLocks> bob =
      brivo::host::LockDatabases({server}, "bob", "download", second.path());
  ASSERT_EQ(run->HoldCases({{CaseId(1), "alice"}}), "");
  ASSERT_EQ(bob->HoldCases({{CaseId(2), "alice"}}), "");
  const std::string condition = run->CaseRowCondition(server->ConnStr());
  ASSERT_NE(condition, "");
  // Named in lower case, as a database that compares IDs without regard to
  // case finds them.
  std::string ids;
  for (int n : {1, 2, 3}) {
    std::string id = CaseId(n);
    for (char& ch : id) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    ids += (ids.empty() ? "'" : ", '") + id + "'";
  }
  const auto write = [&](const std::string& value) {
    database->Exec("UPDATE CaseInfo SET DownloadStatusID = '" + value + "' WHERE ID IN (" + ids + ") AND (" +
                   condition + ")");
    return database->Query("SELECT DownloadStatusID FROM CaseInfo ORDER BY ID");
  };
  EXPECT_EQ(write("1"), "1,0,1");
  database->Exec("KILL " + LockHolder("alice"));
  WaitUntil([&] { return LockHolder("alice") == "0"; });
  EXPECT_EQ(write("2"), "1,0,1");
  EXPECT_EQ(run->CaseRowCondition("Server=elsewhere"), "");
}

// A write of the run waits for its case's row, which a database tool
// holds (SELECT ... FOR UPDATE in an open transaction); its condition reads
// the lock's row meanwhile. The check of the run's lock does not wait
// behind it (it waited as long as the write, and a stop that asks the lock
// met a server taken for frozen): the lock is held, and said so at once.
TEST_F(WriteInFlight, TheLocksCheckDoesNotWaitBehindAWriteOfTheRunThatWaitsForAHeldRow) {
  std::optional<brivo::host::DatabaseLocks> run = brivo::host::LockDatabases({server}, "alice", "download", alice);
  ASSERT_EQ(run->HoldCases({{CaseId(1), "alice"}}), "");
  const std::string condition = run->CaseRowCondition(server->ConnStr());
  const db::ConnectionRef tool = database->Connect();
  tool->Execute("START TRANSACTION");
  tool->Execute("SELECT ID FROM CaseInfo WHERE ID = '" + CaseId(1) + "' FOR UPDATE");
  constexpr int kWriteWaits = 8;
  std::thread write([&] {
    try {
      database->Exec("SET STATEMENT innodb_lock_wait_timeout=" + std::to_string(kWriteWaits) +
                     " FOR UPDATE CaseInfo SET DownloadStatusID = '1' WHERE ID = '" + CaseId(1) + "' AND (" +
                     condition + ")");
    } catch (const com::ComError&) {  // the tool holds the row past its wait
    }
  });
  struct Joining {
    std::thread& thread;
    ~Joining() { thread.join(); }
  } joining{write};
  // The write waits for the row.
  WaitUntil([&] {
    return database->Query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID <> CONNECTION_ID() AND "
                           "INFO LIKE 'SET STATEMENT innodb_lock_wait_timeout%'") != "0";
  });
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(run->Check(), "");
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(kWriteWaits / 2));
  tool->Execute("ROLLBACK");
}

}  // namespace
