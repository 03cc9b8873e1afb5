// Which tables a statement past its lock wait names, in every form the
// system's dialects and its own host code write them, the record's source
// that carries the held table to the words, and the process's bound on
// lock waits that every statement of its sessions keeps.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/error.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/lock_wait.h"
#include "platform/db/recordset.h"
#include "tests/support/mariadb_server.h"

namespace {

TEST(StatementTables, NamesEachTableOnceInItsOrder) {
  const struct {
    const char* sql;
    std::vector<std::string> tables;
  } rows[] = {
      {"SELECT ID FROM CaseInfo WHERE ID = 'x' FOR UPDATE", {"CaseInfo"}},
      {"select * from `Site` where ID = 20", {"Site"}},
      {"UPDATE CaseInfo SET DownloadStatusID = 1 WHERE ID IN ('a', 'b')", {"CaseInfo"}},
      {"DELETE FROM Query_CaseInfo WHERE CaseInfoID = 'x'", {"Query_CaseInfo"}},
      {"INSERT INTO OperationLog(ID, EntityName) VALUES ('1', 'FROM CaseInfo')", {"OperationLog"}},
      {"INSERT INTO HostLock SET Name = 'n', Generation = 1 ON DUPLICATE KEY UPDATE Generation = Generation + 1",
       {"HostLock"}},
      {"SELECT a.ID FROM korm.`CaseInfo` a JOIN Site s ON s.ID = a.SiteID", {"CaseInfo", "Site"}},
      {"DELETE FROM Query WHERE ID = 'q' AND NOT EXISTS (SELECT 1 FROM Query_CaseInfo WHERE QueryID = 'q')",
       {"Query", "Query_CaseInfo"}},
      {"SET STATEMENT innodb_lock_wait_timeout=1, lock_wait_timeout=1 FOR UPDATE SystemConfig SET Value = 'it''s'",
       {"SystemConfig"}},
      {"SET STATEMENT lock_wait_timeout=1 FOR CREATE TABLE IF NOT EXISTS HostLock (Name VARCHAR(64))",
       {"HostLock"}},
      {"SELECT 1", {}},
  };
  for (const auto& [sql, tables] : rows) {
    EXPECT_EQ(db::StatementTables(sql), tables) << sql;
  }
}

TEST(HeldLockSource, CarriesTheTableAndItsKind) {
  for (const bool whole : {true, false}) {
    const auto held = db::ReadHeldLockSource(db::HeldLockSource({"Query_CaseInfo", whole}));
    ASSERT_TRUE(held);
    EXPECT_EQ(held->table, "Query_CaseInfo");
    EXPECT_EQ(held->wholeTable, whole);
  }
  // The provider's own source names no table.
  EXPECT_FALSE(db::ReadHeldLockSource("MariaDB"));
  EXPECT_FALSE(db::ReadHeldLockSource("held table "));
}

TEST(StatementLockWait, IsSetForAScopeAndGivenBack) {
  EXPECT_EQ(db::StatementLockWait(), std::nullopt);
  {
    const db::ScopedStatementLockWait outer(1);
    EXPECT_EQ(db::StatementLockWait(), 1);
    {
      const db::ScopedStatementLockWait inner(3);
      EXPECT_EQ(db::StatementLockWait(), 3);
    }
    EXPECT_EQ(db::StatementLockWait(), 1);
  }
  EXPECT_EQ(db::StatementLockWait(), std::nullopt);
}

int g_left = 1;
int32_t SecondsLeft() { return g_left; }

// A bound read before each statement follows its source down to no wait at
// all (0, not the server's own), and gives back a fixed one around it.
TEST(StatementLockWait, FollowsItsSourceWhileItLives) {
  const db::ScopedStatementLockWait outer(3);
  {
    g_left = 1;
    const db::ScopedStatementLockWait shared(&SecondsLeft);
    EXPECT_EQ(db::StatementLockWait(), 1);
    g_left = 0;
    EXPECT_EQ(db::StatementLockWait(), 0);
    g_left = -5;
    EXPECT_EQ(db::StatementLockWait(), 0);
    {
      const db::ScopedStatementLockWait inner(2);
      EXPECT_EQ(db::StatementLockWait(), 2);
    }
    g_left = 1;
    EXPECT_EQ(db::StatementLockWait(), 1);
  }
  EXPECT_EQ(db::StatementLockWait(), 3);
}

// Every statement of the process meets a lock another session holds
// within the process's bound, and fails naming the table and whether the
// table itself was held: a row, a table under LOCK TABLES, each under a
// bound of a second and of no wait at all.
class HeldLockBound : public ::testing::Test {
 protected:
  void SetUp() override {
    KORM_REQUIRE_MARIADB();
    tool = Open();
    tool->Execute("CREATE TABLE IF NOT EXISTS LockWaitProbe (ID INT PRIMARY KEY, Value INT) ENGINE=InnoDB");
    tool->Execute("DELETE FROM LockWaitProbe");
    tool->Execute("INSERT INTO LockWaitProbe VALUES (1, 0)");
  }
  void TearDown() override {
    if (tool) tool->Execute("DROP TABLE IF EXISTS LockWaitProbe");
  }
  static db::ConnectionRef Open() {
    const testsupport::MariaDbServer& server = testsupport::TestMariaDb();
    auto conn = std::make_shared<db::Connection>();
    conn->Open("Driver={MariaDB};Server=127.0.0.1;Port=" + std::to_string(server.port) +
               ";Database=" + server.database + ";User Id=" + server.user + ";Password=" + server.password);
    return conn;
  }
  db::ConnectionRef tool;
};

int32_t NoWaitLeft() { return 0; }

TEST_F(HeldLockBound, AHeldRowOrTableFailsWithinTheBoundNamingIt) {
  const struct {
    bool wholeTable;
    bool noWait;
  } rows[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const auto& [wholeTable, noWait] : rows) {
    SCOPED_TRACE(std::string(wholeTable ? "LOCK TABLES WRITE" : "a row") + (noWait ? ", no wait" : ", 1 s"));
    const db::ConnectionRef holder = Open();
    if (wholeTable) {
      holder->Execute("LOCK TABLES LockWaitProbe WRITE");
    } else {
      holder->Execute("START TRANSACTION");
      holder->Execute("SELECT * FROM LockWaitProbe WHERE ID = 1 FOR UPDATE");
    }
    std::optional<db::ScopedStatementLockWait> bound;
    if (noWait) {
      bound.emplace(&NoWaitLeft);
    } else {
      bound.emplace(1);
    }
    const db::ConnectionRef mine = Open();
    const auto began = std::chrono::steady_clock::now();
    try {
      mine->Execute("UPDATE LockWaitProbe SET Value = 1 WHERE ID = 1");
      ADD_FAILURE() << "the held lock was not met";
    } catch (const com::ComError& e) {
      EXPECT_EQ(e.Number(), db::kErrLockWait) << e.Description();
      const auto held = db::ReadHeldLockSource(e.Source());
      ASSERT_TRUE(held) << e.Source();
      EXPECT_EQ(held->table, "LockWaitProbe");
      EXPECT_EQ(held->wholeTable, wholeTable);
    }
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_LT(took, std::chrono::milliseconds(noWait ? 700 : 2500));
    if (!noWait) {
      EXPECT_GE(took, std::chrono::milliseconds(900));
    }
    holder->Execute(wholeTable ? "UNLOCK TABLES" : "ROLLBACK");
    bound.reset();
    // Nothing of the failed statement was written.
    db::Recordset rs;
    rs.Open("SELECT Value FROM LockWaitProbe WHERE ID = 1", tool);
    EXPECT_EQ(rs.Fields().Item(0).Value().ToString(), "0");
  }
}

}  // namespace
