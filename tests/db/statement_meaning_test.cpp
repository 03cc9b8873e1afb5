// A statement means through the SQLite backend what it means run as text on
// SQLite itself, although the backend takes its values out and binds them,
// keeps its prepared statements and keeps its session for the thread: each
// row runs its statements both ways on two identical databases and compares
// errors, column names, rows with their types, rows changed, and what other
// sessions find afterwards.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/error.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/db/session_keeper.h"
#include "platform/db/sqlite/sqlite_backend.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::string_literals;

// Seven rows whose texts are not in the order of their numbers, one without
// a number; log takes what the statements write.
const char kSeed[] =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE t (i INTEGER, s TEXT);"
    "INSERT INTO t VALUES (1,'g'),(2,'c'),(3,'e'),(4,'a'),(5,'x'),(NULL,'b'),(16,'q');"
    "CREATE TABLE log (k INTEGER, v);";

struct Step {
  std::string sql;
  bool rows;          // read as a query; otherwise executed
  bool child = false; // run by a process forked from the test's thread
};
Step Q(std::string sql) { return {std::move(sql), true}; }
Step X(std::string sql) { return {std::move(sql), false}; }
Step InChild(Step step) {
  step.child = true;
  return step;
}

// A value with its storage class; the backend gives a blob as its bytes in
// a text, so both sides show a blob as text.
std::string Cell(sqlite3_stmt* stmt, int c) {
  switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER: return "int:" + std::to_string(sqlite3_column_int64(stmt, c));
    case SQLITE_FLOAT: return "real:" + std::to_string(sqlite3_column_double(stmt, c));
    case SQLITE_NULL: return "null";
    default:
      return "text:" + std::string(static_cast<const char*>(sqlite3_column_blob(stmt, c)),
                                   static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
  }
}

std::string Cell(const com::Variant& v) {
  switch (v.Type()) {
    case com::VarType::Null: return "null";
    case com::VarType::Long:
    case com::VarType::LongLong: return "int:" + v.ToString();
    case com::VarType::Double: return "real:" + std::to_string(v.ToDouble());
    default: return "text:" + v.ToString();
  }
}

// SQLite itself: a query reads the first statement; an execution steps
// every statement of the text and counts the rows changed.
std::string RunAsText(sqlite3* db, const std::string& sql, bool rows) {
  const char* tail = sql.c_str();
  const char* const end = sql.c_str() + sql.size();
  std::string out;
  int64_t changed = 0;
  bool anyChange = false, returnedRows = false;
  while (tail < end) {
    sqlite3_stmt* stmt = nullptr;
    const char* next = nullptr;
    if (sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &stmt, &next) != SQLITE_OK) {
      sqlite3_finalize(stmt);
      return "error:" + std::string(sqlite3_errmsg(db));
    }
    tail = next > tail ? next : end;
    if (!stmt) continue;
    const int64_t before = sqlite3_total_changes64(db);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      returnedRows = true;
      if (!rows) continue;
      out += "\n";
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) out += Cell(stmt, c) + "|";
    }
    if (rows) {
      std::string names = "names:";
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) names += std::string(sqlite3_column_name(stmt, c)) + "|";
      out = names + out;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return "error:" + std::string(sqlite3_errmsg(db));
    if (rows) return out;
    if (sqlite3_total_changes64(db) != before) {
      changed += sqlite3_changes64(db);
      anyChange = true;
    }
  }
  if (rows) return "names:";
  return "changed:" + std::to_string(anyChange ? changed : (returnedRows ? -1 : 0));
}

std::string RunThroughBackend(const std::string& connection, const std::string& sql, bool rows) {
  const auto conn = std::make_shared<db::Connection>();
  conn->Open(connection);
  try {
    if (!rows) {
      int32_t changed = 0;
      conn->Execute(sql, &changed);
      return "changed:" + std::to_string(changed);
    }
    db::Recordset rs;
    rs.Open(sql, conn);
    const db::Fields fields = rs.Fields();
    std::string out = "names:";
    for (int32_t c = 0; c < fields.Count(); ++c) out += fields.Item(c).Name() + "|";
    for (; !rs.Eof(); rs.MoveNext()) {
      out += "\n";
      for (int32_t c = 0; c < fields.Count(); ++c) out += Cell(rs.Fields().Item(c).Value()) + "|";
    }
    return out;
  } catch (const com::ComError& e) {
    return "error:" + e.Description();
  }
}

// Runs what in a forked child and brings back its text.
std::string InForkedChild(const std::function<std::string()>& what) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const std::string out = what();
    const bool written = ::write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return out;
}

struct RawDb {
  explicit RawDb(const std::string& file) {
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);  // a scratch file needs no sync
  }
  ~RawDb() { sqlite3_close(db); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;
  sqlite3* db = nullptr;
};

// What the thread and other sessions find once the statements ran: a
// write by another session that does not wait, a transaction of the thread,
// and the tables.
std::vector<std::string> Afterwards(const std::string& file, const std::function<std::string(const std::string&, bool)>& run,
                                    const std::function<void(const std::string&)>& transaction) {
  std::vector<std::string> found;
  {
    const RawDb other(file);
    found.push_back("other session writes: " + RunAsText(other.db, "INSERT INTO log (k, v) VALUES (-1, 'other')", false));
  }
  try {
    transaction("INSERT INTO log (k, v) VALUES (-2, 'thread')");
    found.emplace_back("thread's transaction: committed");
  } catch (const com::ComError& e) {
    found.push_back("thread's transaction: " + e.Description());
  }
  found.push_back(run("SELECT * FROM t ORDER BY rowid", true));
  found.push_back(run("SELECT * FROM log ORDER BY rowid", true));
  return found;
}

TEST(StatementMeaning, TheBackendAgreesWithSqliteOnEveryStatement) {
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      // Values taken out where they mean the same.
      {"compared and assigned values", {X("UPDATE t SET s = 'v' WHERE i = 2"), Q("SELECT i, s FROM t WHERE s = 'v'")}},
      {"a kept statement with other values",
       {Q("SELECT i FROM t WHERE s = 'a'"), Q("SELECT i FROM t WHERE s = 'c'"), Q("SELECT i FROM t WHERE i >= 5")}},
      {"a text compared with a number", {Q("SELECT s FROM t WHERE i = '2'"), Q("SELECT i FROM t WHERE s = 1")}},
      {"inserted tuples",
       {X("INSERT INTO log (k, v) VALUES (1, 'a'), (2, 3), (3, 1.5), (4, X'41'), (5, NULL)"),
        X("INSERT INTO log (k, v) VALUES (6, 'it''s')")}},
      {"a number too large for 64 bits", {Q("SELECT s FROM t WHERE i < 99999999999999999999")}},
      {"LIKE and a comment", {Q("SELECT s FROM t WHERE s LIKE 'g%' -- = 'x'\n")}},
      {"an UPDATE matching rows it leaves as they are", {X("UPDATE t SET s = s WHERE i > 3")}},
      {"a second statement runs as text", {X("UPDATE t SET s = 'm' WHERE i = 1; DELETE FROM t WHERE i = 2")}},
      // Unterminated texts are errors.
      {"an unterminated string in UPDATE", {X("UPDATE t SET s = 'zzz")}},
      {"an unterminated string in DELETE", {X("DELETE FROM t WHERE s = 'x")}},
      {"an unterminated string in SELECT", {Q("SELECT s FROM t WHERE s = 'a")}},
      {"an unterminated string in VALUES", {X("INSERT INTO log (k, v) VALUES (1, 'open")}},
      {"an unterminated quoted name", {X("UPDATE t SET s = 'n' WHERE \"i = 1")}},
      // SQLite reads a text up to a NUL.
      {"a NUL inside an assigned text", {X("UPDATE t SET s = 'a\0b' WHERE i = 1"s)}},
      {"a NUL inside an inserted text", {X("INSERT INTO log (k, v) VALUES (1, 'a\0b')"s)}},
      // Whole numbers after ORDER BY and GROUP BY are column positions.
      {"ORDER BY inside a subquery in VALUES",
       {X("INSERT INTO log (k, v) VALUES (1, (SELECT s FROM t WHERE i IS NOT NULL ORDER BY i > 0, 1 LIMIT 1))")}},
      {"GROUP BY inside a subquery in VALUES",
       {X("INSERT INTO log (k, v) VALUES (2, (SELECT count(*) FROM t GROUP BY i > 5, 1))")}},
      {"a call inside VALUES", {X("INSERT INTO log (k, v) VALUES (3, substr('abc', 2))")}},
      // Unaliased expressions are named by their text.
      {"a comparison as a result column", {Q("SELECT i = 1 FROM t")}},
      {"CASE in a result column", {Q("SELECT CASE WHEN i = 1 THEN 'one' ELSE s END FROM t WHERE i < 5")}},
      {"typeof of a comparison", {Q("SELECT typeof(i = 1) FROM t WHERE s = 'g'")}},
      {"an aggregate compared", {Q("SELECT MAX(i) = 16 FROM t")}},
      {"a derived table's columns", {Q("SELECT * FROM (SELECT s = 'a', i FROM t) WHERE i = 4")}},
      {"ORDER BY of a compound select", {Q("SELECT i = 1 FROM t UNION SELECT i = 2 FROM t ORDER BY i = 1")}},
      {"IS DISTINCT FROM in a result column",
       {Q("SELECT i IS DISTINCT FROM 1, s = 'g' FROM t"), Q("SELECT i IS NOT DISTINCT FROM 2, s = 'g' FROM t"),
        Q("SELECT DISTINCT i IS DISTINCT FROM 1 AS d, s = 'g' FROM t WHERE s <> 'x'")}},
      {"a column named window",
       {Q("SELECT i AS window, s = 'g' FROM t"), Q("SELECT window, s = 'g' FROM (SELECT i AS window, s FROM t)"),
        Q("SELECT window = 1, s = 'g' FROM (SELECT i AS window, s FROM t) WHERE s = 'g'"),
        Q("SELECT sum(i) OVER w, s = 'g' FROM t WHERE s <> 'z' WINDOW w AS (ORDER BY i) "
          "ORDER BY 1 LIMIT 4")}},
      {"RETURNING an expression", {Q("UPDATE t SET s = 'x' WHERE i = 2 RETURNING s = 'x', i + 1")}},
      {"RETURNING of an insert", {Q("INSERT INTO log (k, v) VALUES (7, 'w') RETURNING v = 'w'")}},
      // Deeper than the levels the lifter keeps: run as text.
      {"values nested 70 deep",
       {X("UPDATE t SET s = " + std::string(70, '(') + "'deep'" + std::string(70, ')') + " WHERE i = 3"),
        Q("SELECT s FROM t WHERE s = " + std::string(70, '(') + "'deep'" + std::string(70, ')'))}},
      {"a result column nested 70 deep", {Q("SELECT " + std::string(70, '(') + "i = 1" + std::string(70, ')') + " FROM t")}},
      // A transaction begun as text does not outlive its connection.
      {"BEGIN left open", {X("BEGIN; INSERT INTO log (k, v) VALUES (9, 'open')")}},
      {"BEGIN alone", {X("BEGIN")}},
      // A forked child opens its own session.
      {"fork",
       {X("UPDATE t SET s = 'p' WHERE i = 1"), InChild(X("INSERT INTO log (k, v) VALUES (5, 'child')")),
        Q("SELECT v FROM log")}},
  };
  const testsupport::TempDir dir;
  // The backend's side keeps its sessions, as an adapter thread does.
  const db::SessionKeeper keeper;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string asText = dir / ("text" + std::to_string(n) + ".db");
    const std::string viaBackend = dir / ("backend" + std::to_string(n) + ".db");
    ++n;
    for (const std::string& file : {asText, viaBackend}) {
      const RawDb seed(file);
      ASSERT_EQ(sqlite3_exec(seed.db, kSeed, nullptr, nullptr, nullptr), SQLITE_OK);
    }
    const std::string connection = "Provider=SQLite;Data Source=" + viaBackend;
    const auto text = [&](const std::string& sql, bool rows) {
      const RawDb raw(asText);
      return RunAsText(raw.db, sql, rows);
    };
    const auto backend = [&](const std::string& sql, bool rows) { return RunThroughBackend(connection, sql, rows); };
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.sql);
      if (step.child) {
        // As text the child opens a session of its own.
        EXPECT_EQ(InForkedChild([&] {
                    const uint64_t before = db::sqlite::SessionsOpened();
                    const std::string out = backend(step.sql, step.rows);
                    return out + " opened:" + std::to_string(db::sqlite::SessionsOpened() - before);
                  }),
                  InForkedChild([&] { return text(step.sql, step.rows) + " opened:1"; }));
      } else {
        EXPECT_EQ(backend(step.sql, step.rows), text(step.sql, step.rows));
      }
    }
    const auto textTransaction = [&](const std::string& sql) {
      const RawDb raw(asText);
      const std::string out = RunAsText(raw.db, "BEGIN IMMEDIATE; " + sql + "; COMMIT", false);
      if (out.starts_with("error:")) throw com::ComError(1, "SQLite", out.substr(6));
    };
    const auto backendTransaction = [&](const std::string& sql) {
      db::Connection conn;
      conn.Open(connection);
      conn.BeginTrans();
      conn.Execute(sql);
      conn.CommitTrans();
    };
    EXPECT_EQ(Afterwards(viaBackend, backend, backendTransaction), Afterwards(asText, text, textTransaction));
  }
}

}  // namespace
