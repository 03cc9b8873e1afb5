// A thread that keeps its sessions opens each SQLite file once: a closed
// session comes back at the next open of the file, rolled back, on that
// thread only, and never for an in-memory database, a file made again or
// one being removed; all of them close at once when asked.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/com/error.h"
#include "platform/db/connection.h"
#include "platform/db/session_keeper.h"
#include "platform/db/sqlite/sqlite_backend.h"
#include "tests/db/scratch_database.h"
#include "tests/support/open_files.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Sqlite(const std::string& file) { return "Provider=SQLite;Data Source=" + file; }

using testsupport::DescriptorsOn;

class SessionKeeper : public ::testing::Test {
 protected:
  // Opens the file, runs the statements and closes; the sessions opened.
  static uint64_t OpensFor(const std::string& connection, const std::string& sql) {
    const uint64_t before = db::sqlite::SessionsOpened();
    db::Connection conn;
    conn.Open(connection);
    if (!sql.empty()) dbtest::Exec(conn, sql);
    conn.Close();
    return db::sqlite::SessionsOpened() - before;
  }
  static std::string Rows(const std::string& connection, const std::string& sql, int32_t timeout = 15) {
    auto conn = std::make_shared<db::Connection>();
    conn->SetConnectionTimeout(timeout);
    conn->Open(connection);
    try {
      return dbtest::QueryText(*conn, sql);
    } catch (const com::ComError& e) {
      return e.Description();
    }
  }

  testsupport::TempDir dir;
  std::string file = dir / "keep.db";
};

TEST_F(SessionKeeper, AThreadOpensAFileOnceWhileItKeepsItsSessions) {
  {
    const db::SessionKeeper keeper;
    EXPECT_EQ(OpensFor(Sqlite(file), "CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1)"), 1u);
    // The same file by other names.
    std::filesystem::create_directories(dir / "sub");
    EXPECT_EQ(OpensFor(Sqlite(dir / "sub/../keep.db"), "INSERT INTO t VALUES (2)"), 0u);
    EXPECT_EQ(OpensFor(Sqlite(dir / "./keep.db"), "INSERT INTO t VALUES (3)"), 0u);
    EXPECT_EQ(Rows(Sqlite(file), "SELECT a FROM t ORDER BY a"), "1,2,3");
    EXPECT_EQ(keeper.Kept(), 1u);
  }
  // Without a keeper every open opens.
  EXPECT_EQ(DescriptorsOn(file), 0);
  EXPECT_EQ(OpensFor(Sqlite(file), ""), 1u);
  EXPECT_EQ(OpensFor(Sqlite(file), ""), 1u);
}

TEST_F(SessionKeeper, WhatCannotBeTheSameSessionOpensAfresh) {
  const auto removeFiles = [&] {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
  };
  const struct {
    const char* name;
    std::string connection;
    std::function<void()> between;
    int32_t timeout;   // of the second open
    const char* rows;  // of the table the first session made, or the error
  } cases[] = {
      {"in memory", Sqlite(":memory:"), [] {}, 15, "no such table"},
      {"removed and made again", Sqlite(file), removeFiles, 15, "no such table"},
      {"another lock wait", Sqlite(file), [] {}, 5, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    db::RemoveSqliteFile(file);
    const db::SessionKeeper keeper;
    EXPECT_EQ(OpensFor(c.connection, "CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1)"), 1u);
    c.between();
    const uint64_t before = db::sqlite::SessionsOpened();
    EXPECT_NE(Rows(c.connection, "SELECT a FROM t", c.timeout).find(c.rows), std::string::npos);
    EXPECT_EQ(db::sqlite::SessionsOpened() - before, 1u);
  }
}

TEST_F(SessionKeeper, AnOpenTransactionIsRolledBackBeforeTheSessionIsKept) {
  const db::SessionKeeper keeper;
  OpensFor(Sqlite(file), "CREATE TABLE t (a INTEGER)");
  {
    db::Connection conn;
    conn.Open(Sqlite(file));
    conn.BeginTrans();
    dbtest::Exec(conn, "INSERT INTO t VALUES (1)");
  }
  auto conn = std::make_shared<db::Connection>();
  conn->Open(Sqlite(file));
  EXPECT_EQ(keeper.Kept(), 0u);  // taken back, not opened
  conn->BeginTrans();
  dbtest::Exec(*conn, "INSERT INTO t VALUES (2)");
  conn->CommitTrans();
  EXPECT_EQ(dbtest::QueryText(*conn, "SELECT a FROM t"), "2");
}

TEST_F(SessionKeeper, AKeeperMadeWhileAnotherLivesJoinsIt) {
  const db::SessionKeeper outer;
  {
    const db::SessionKeeper inner;
    EXPECT_EQ(OpensFor(Sqlite(file), "CREATE TABLE t (a INTEGER)"), 1u);
    EXPECT_EQ(inner.Kept(), 0u);
  }
  EXPECT_EQ(outer.Kept(), 1u);
  EXPECT_EQ(OpensFor(Sqlite(file), "INSERT INTO t VALUES (1)"), 0u);
}

TEST_F(SessionKeeper, SessionsAreKeptForTheThreadThatClosedThem) {
  const db::SessionKeeper keeper;
  OpensFor(Sqlite(file), "CREATE TABLE t (a INTEGER)");
  uint64_t otherOpens = 0;
  std::thread other([&] {
    const db::SessionKeeper own;
    otherOpens = OpensFor(Sqlite(file), "INSERT INTO t VALUES (1)");
  });
  other.join();
  EXPECT_EQ(otherOpens, 1u);
  EXPECT_EQ(keeper.Kept(), 1u);
  EXPECT_EQ(Rows(Sqlite(file), "SELECT a FROM t"), "1");
}

TEST_F(SessionKeeper, AFileIsClosedBeforeItIsRemoved) {
  const db::SessionKeeper keeper;
  OpensFor(Sqlite(file), "CREATE TABLE t (a INTEGER)");
  ASSERT_GT(DescriptorsOn(file), 0);
  db::RemoveSqliteFile(file);
  EXPECT_EQ(keeper.Kept(), 0u);
  EXPECT_EQ(DescriptorsOn(file), 0);
  EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
}

// Every file's session closes at once, each log and shared memory file
// gone with it; the next open opens afresh.
TEST_F(SessionKeeper, EverySessionKeptClosesAtOnce) {
  const db::SessionKeeper keeper;
  const std::string other = dir / "other.db";
  OpensFor(Sqlite(file), "CREATE TABLE t (a INTEGER)");
  OpensFor(Sqlite(other), "CREATE TABLE u (a INTEGER)");
  ASSERT_EQ(keeper.Kept(), 2u);
  db::CloseKeptSessions();
  EXPECT_EQ(keeper.Kept(), 0u);
  for (const std::string& f : {file, other}) {
    EXPECT_EQ(DescriptorsOn(f), 0) << f;
    for (const char* suffix : {"-wal", "-shm"}) EXPECT_FALSE(std::filesystem::exists(f + suffix)) << f << suffix;
  }
  EXPECT_EQ(OpensFor(Sqlite(file), "INSERT INTO t VALUES (1)"), 1u);
}

}  // namespace
