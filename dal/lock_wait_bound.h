#pragma once
// One statement whose wait for locks other sessions hold has a bound of its
// own, as the dialect bounds it (getLockWaitBoundSql): past the bound it
// fails with db::kErrLockWait and changes nothing. Every other statement
// waits the process's bound (db::ScopedStatementLockWait); this form is
// for a bound that differs from it while other threads wait that one (a
// stop's writes that do not wait at all, and try the held rows again).

#include <cstdint>
#include <functional>
#include <string>

#include "dal/relational_database.h"

namespace korm::dal {

// Runs sql through run in its bounded form. The bound is MariaDB's
// statement syntax; a server that refuses it (MySQL) runs the statement as
// it is, waiting as the server waits. Raises the statement's failure: a
// held row past the bound as db::kErrLockWait.
void RunLockWaitBounded(CRelationalDatabase& database, const std::string& sql, int32_t seconds,
                        const std::function<void(const std::string&)>& run);

}  // namespace korm::dal
