#pragma once
// A statement whose wait for rows other sessions hold is bounded, as the
// dialect bounds it (getLockWaitBoundSql): past the bound it fails with
// db::kErrLockWait and changes nothing. A row a database tool holds (SELECT
// ... FOR UPDATE in an open transaction) then holds back that statement a
// moment only, and its failure is an answer of the server, never silence.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "dal/relational_database.h"

namespace korm::dal {

// Runs sql through run in its bounded form. The bound is MariaDB's
// statement syntax; a server that refuses it (MySQL) runs the statement as
// it is, waiting as the server waits. Raises the statement's failure: a
// held row past the bound as db::kErrLockWait.
void RunLockWaitBounded(CRelationalDatabase& database, const std::string& sql, int32_t seconds,
                        const std::function<void(const std::string&)>& run);

// While one lives, the thread's reads (clsDBHelper::executeQuerySql) wait
// for a table another session holds (for writing, or an ALTER TABLE
// waiting for it) at most seconds: past it they fail with db::kErrLockWait.
class ScopedReadLockWait {
 public:
  explicit ScopedReadLockWait(int32_t seconds);
  ~ScopedReadLockWait();
  ScopedReadLockWait(const ScopedReadLockWait&) = delete;
  ScopedReadLockWait& operator=(const ScopedReadLockWait&) = delete;

 private:
  std::optional<int32_t> previous_;
};

// The bound in force on this thread for reads; none for none.
std::optional<int32_t> ReadLockWait();

}  // namespace korm::dal
