// Memory SQLite cannot have, under a heap limit of its own: every statement
// that meets it fails as an allocation (as one of ours would), never as a
// statement's error or a damaged base, and never reads a value as empty.
// Once memory is back the session goes on.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <new>
#include <string>

#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "tests/db/scratch_database.h"

namespace {

// SQLite's own limit on its heap, put back as it was.
class HeapLimit {
 public:
  explicit HeapLimit(sqlite3_int64 bytes) : before_(sqlite3_hard_heap_limit64(bytes)) {}
  ~HeapLimit() { sqlite3_hard_heap_limit64(before_); }
  HeapLimit(const HeapLimit&) = delete;
  HeapLimit& operator=(const HeapLimit&) = delete;

 private:
  sqlite3_int64 before_;
};

std::string FirstValue(const db::ConnectionRef& conn, const std::string& sql) {
  db::Recordset rs;
  rs.Open(sql, conn);
  return rs.Fields().Item(0).Value().ToString();
}

TEST(SqliteOutOfMemory, AStatementThatRanShortFailsAsAnAllocation) {
  dbtest::Scratch scratch{dbtest::Engine::Sqlite};
  const db::ConnectionRef conn = scratch.Connect();
  const std::size_t big = 1 << 20;
  dbtest::Exec(*conn, "CREATE TABLE t (a TEXT)");
  dbtest::Exec(*conn, "INSERT INTO t (a) VALUES (printf('%.*c', 1048576, 'x'))");
  // Reading the value whole takes more than is left; so does making a
  // longer one, in a query or in a write.
  const struct {
    const char* name;
    bool write;
    const char* sql;
  } statements[] = {
      {"a value read", false, "SELECT a FROM t"},
      {"a value made in a query", false, "SELECT a || a FROM t"},
      {"a value made in a write", true, "INSERT INTO t (a) SELECT a || a || a FROM t"},
  };
  for (const auto& s : statements) {
    SCOPED_TRACE(s.name);
    bool ranShort = false;
    {
      const HeapLimit limit(sqlite3_memory_used() + (64 << 10));
      try {
        if (s.write) {
          conn->Execute(s.sql);
        } else {
          // What is read is the whole value, or nothing.
          const std::string value = FirstValue(conn, s.sql);
          EXPECT_GE(value.size(), big);
        }
      } catch (const std::bad_alloc&) {
        ranShort = true;
      }
    }
    EXPECT_TRUE(ranShort);
    EXPECT_EQ(FirstValue(conn, "SELECT COUNT(*) FROM t"), "1");
    EXPECT_EQ(FirstValue(conn, "SELECT length(a) = 1048576 AND a NOT GLOB '*[^x]*' FROM t"), "1");
  }
}

}  // namespace
