// A SQLite session held for a long time: statements it runs again come from
// its cache, prepared again after a schema change; it sees what other
// sessions wrote since; and writers of two processes wait for each other
// without losing a row.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/db/sqlite/sqlite_backend.h"
#include "platform/com/error.h"
#include "tests/db/scratch_database.h"

namespace {

// The names come from the fields as soon as the recordset is open, so no row is read here. An
// error from the open passes on to the caller.
std::vector<std::string> Columns(const db::ConnectionRef& conn, const std::string& sql) {
  db::Recordset rs;
  rs.Open(sql, conn);
  std::vector<std::string> names;
  for (int32_t i = 0; i < rs.Fields().Count(); ++i) names.push_back(rs.Fields().Item(i).Name());
  return names;
}

// The order of the members matters: held is made from scratch, so scratch must be declared first,
// and it is then destroyed last, after the connection.
class SqliteSessionTest : public ::testing::Test {
 protected:
  dbtest::Scratch scratch{dbtest::Engine::Sqlite};
  db::ConnectionRef held = scratch.Connect();
};

TEST_F(SqliteSessionTest, AStatementRunAgainAfterASchemaChangeIsPreparedAgain) {
  dbtest::Exec(*held, "CREATE TABLE t (a INTEGER)");
  dbtest::Exec(*held, "INSERT INTO t (a) VALUES (1)");
  // Its value is taken out as a parameter: the kept statement is the lifted one.
  const std::string select = "SELECT * FROM t WHERE a > 0";
  EXPECT_EQ(Columns(held, select), (std::vector<std::string>{"a"}));
  struct Change {
    const char* ddl;
    std::vector<std::string> columns;
    std::string rows;
  };
  // The changes build on each other. After the first, the old row takes the default, giving 1|x,
  // and the new row follows as 2|x. The second drops both rows and puts c, which has no default,
  // before a, so the one row inserted afterwards reads NULL|2.
  const Change changes[] = {
      {"ALTER TABLE t ADD COLUMN b TEXT DEFAULT 'x'", {"a", "b"}, "1|x,2|x"},
      {"DROP TABLE t; CREATE TABLE t (c TEXT, a INTEGER)", {"c", "a"}, "NULL|2"},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.ddl);
    dbtest::Exec(*held, c.ddl);
    dbtest::Exec(*held, "INSERT INTO t (a) VALUES (2)");  // kept from before, prepared again too
    EXPECT_EQ(Columns(held, select), c.columns);
    EXPECT_EQ(dbtest::QueryText(*held, select), c.rows);
  }
}

TEST_F(SqliteSessionTest, StatementsThatDifferInTheirValuesArePreparedOnce) {
  dbtest::Exec(*held, "CREATE TABLE t (id TEXT, n INTEGER, s TEXT)");
  dbtest::Exec(*held, "INSERT INTO t (id, n, s) VALUES ('a', 1, 'x')");
  dbtest::Exec(*held, "INSERT INTO t (id, n, s) VALUES ('b', 2, 'y')");
  // Read after the setup, so that the CREATE and the INSERTs do not count.
  const uint64_t before = db::sqlite::StatementsPrepared();
  // Coming back to a after b shows that the values are bound anew: one left over from b would
  // change or read the wrong row.
  for (const char* id : {"a", "b", "a"}) {
    dbtest::Exec(*held, std::string("UPDATE t SET n = n + 10, s = 'v") + id + "' WHERE id = '" + id + "'");
    EXPECT_EQ(dbtest::QueryText(*held, std::string("SELECT s FROM t WHERE id = '") + id + "'"),
              std::string("v") + id);
  }
  // Three rounds run six statements, but these differ only in their values, which leaves one
  // UPDATE and one SELECT to prepare.
  EXPECT_EQ(db::sqlite::StatementsPrepared() - before, 2u);
  // Row a is updated twice, 1 + 10 + 10 = 21, and row b once, 2 + 10 = 12.
  EXPECT_EQ(dbtest::QueryText(*held, "SELECT id, n FROM t ORDER BY id"), "a|21,b|12");
}

TEST_F(SqliteSessionTest, TakenOutValuesKeepTheirMeaning) {
  dbtest::Exec(*held, "CREATE TABLE m (i INTEGER, t TEXT, b BLOB)");
  dbtest::Exec(*held, "INSERT INTO m (i, t, b) VALUES (5, '5', X'41'), (7, 'it''s', NULL)");
  const struct {
    const char* sql;
    const char* rows;
  } cases[] = {
      {"SELECT i FROM m WHERE i = '5'", "5"},        // the column's type applies to the text
      {"SELECT t FROM m WHERE t = 5", "5"},
      {"SELECT i FROM m WHERE t = 'it''s'", "7"},
      {"SELECT i FROM m WHERE t LIKE 'IT%'", "7"},
      {"SELECT i FROM m WHERE b = X'41'", "5"},
      {"SELECT i FROM m WHERE i > 5 ORDER BY 1", "7"},
      {"SELECT 'k' AS 'n' FROM m WHERE i = 7", "k"},  // a quoted name stays a name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(dbtest::QueryText(*held, c.sql), c.rows);
  }
  // The rows compared above do not show the column's name, so it is checked on its own.
  EXPECT_EQ(Columns(held, "SELECT 'k' AS 'n' FROM m WHERE i = 7"), (std::vector<std::string>{"n"}));
}

TEST_F(SqliteSessionTest, AFailedStatementIsNotKept) {
  const std::string select = "SELECT a FROM later";
  // Must run before the table exists; the same text is run again below and has to succeed then.
  EXPECT_THROW(Columns(held, select), com::ComError);
  dbtest::Exec(*held, "CREATE TABLE later (a INTEGER)");
  dbtest::Exec(*held, "INSERT INTO later (a) VALUES (7)");
  EXPECT_EQ(dbtest::QueryText(*held, select), "7");
}

TEST_F(SqliteSessionTest, AHeldSessionSeesRowsOtherThreadsWrote) {
  dbtest::Exec(*held, "CREATE TABLE cases (id TEXT)");
  const std::string count = "SELECT COUNT(*) FROM cases";
  for (int n = 1; n <= 3; ++n) {
    std::thread writer([&] {
      auto other = scratch.Connect();
      other->BeginTrans();
      dbtest::Exec(*other, "INSERT INTO cases (id) VALUES ('c" + std::to_string(n) + "')");
      other->CommitTrans();
    });
    // Joined before the count, so the insert is committed by then, and n, captured by reference,
    // does not change under the thread.
    writer.join();
    EXPECT_EQ(dbtest::QueryText(*held, count), std::to_string(n));
  }
}

TEST_F(SqliteSessionTest, TwoProcessesWritingOneBaseLoseNothing) {
  dbtest::Exec(*held, "CREATE TABLE saves (writer INTEGER, n INTEGER)");
  // A SQLite connection must not be carried across a fork, so the session is closed first and each
  // child opens its own.
  held->Close();
  constexpr int kWriters = 2;
  constexpr int kRows = 150;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failed = 0;
      try {
        auto conn = scratch.Connect();
        for (int i = 0; i < kRows; ++i) {
          // As a case is saved: one transaction, a read and a write.
          conn->BeginTrans();
          db::Recordset rs;
          // With the read first, a transaction that took its write lock only at the insert could
          // be refused as busy when the other process writes in between.
          rs.Open("SELECT COUNT(*) FROM saves WHERE writer = " + std::to_string(w), conn);
          conn->Execute("INSERT INTO saves (writer, n) VALUES (" + std::to_string(w) + ", " + std::to_string(i) + ")");
          conn->CommitTrans();
        }
      } catch (...) {
        failed = 1;
      }
      // Leaves without the fixture's teardown or exit handlers, which belong to the parent, and
      // keeps the child from going on with the loop. The exit code is how a failure reaches the
      // parent.
      _exit(failed);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit code, so a normal exit is checked first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto conn = scratch.Connect();
  // Each writer inserts n from 0 to 149, so a single lost row would bring its count down to 149.
  EXPECT_EQ(dbtest::QueryText(*conn, "SELECT writer, COUNT(DISTINCT n) FROM saves GROUP BY writer ORDER BY writer"),
            "0|150,1|150");
}

}  // namespace
