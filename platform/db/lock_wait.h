#pragma once
// How long a statement waits for a lock another session holds (a row or
// gap, a table under LOCK TABLES, the global read lock, a metadata lock an
// ALTER TABLE waits for), for every statement of the process's sessions
// while a bound is set, and which table a statement past that bound met.
// A server engine applies the bound to a session before its next statement
// and names the table in the source of its kErrLockWait record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace db {

// The bound in whole seconds for the process's next statement (0: no wait
// at all); none for the server's own waits.
std::optional<int32_t> StatementLockWait();

// While one lives, every statement of the process waits for another
// session's lock at most seconds, then fails with kErrLockWait. Made on
// one thread, before the threads whose statements it bounds.
class ScopedStatementLockWait {
 public:
  explicit ScopedStatementLockWait(int32_t seconds);
  // The bound read before each statement, so that it may shrink while it
  // lives (the one wait a stop shares).
  explicit ScopedStatementLockWait(int32_t (*seconds)());
  ~ScopedStatementLockWait();
  ScopedStatementLockWait(const ScopedStatementLockWait&) = delete;
  ScopedStatementLockWait& operator=(const ScopedStatementLockWait&) = delete;

 private:
  int32_t previousSeconds_;
  int32_t (*previousSource_)();
};

// The tables a statement names (after FROM, JOIN, UPDATE, INTO, TABLE), in
// its order, each once, without quotes or a database's name; a statement
// under SET STATEMENT ... FOR is read after its FOR.
std::vector<std::string> StatementTables(std::string_view sql);

// What a statement past its lock wait met: the table, and whether another
// session held the table itself (LOCK TABLES, an ALTER TABLE waiting) or
// only rows of it (or the global read lock, which holds every table).
struct HeldLock {
  std::string table;
  bool wholeTable = false;
};

// The source text of a kErrLockWait record that names held, and back.
std::string HeldLockSource(const HeldLock& held);
std::optional<HeldLock> ReadHeldLockSource(std::string_view source);

}  // namespace db
