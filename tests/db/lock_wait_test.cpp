// Which tables a statement past its lock wait names, in every form the
// system's dialects and its own host code write them, and the record's
// source that carries the held table to the words.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/lock_wait.h"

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
  EXPECT_EQ(db::StatementLockWait(), 0);
  {
    const db::ScopedStatementLockWait outer(1);
    EXPECT_EQ(db::StatementLockWait(), 1);
    {
      const db::ScopedStatementLockWait inner(3);
      EXPECT_EQ(db::StatementLockWait(), 3);
    }
    EXPECT_EQ(db::StatementLockWait(), 1);
  }
  EXPECT_EQ(db::StatementLockWait(), 0);
}

}  // namespace
