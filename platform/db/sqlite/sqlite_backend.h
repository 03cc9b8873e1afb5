#pragma once
// The embedded default engine. Connection string: Provider=SQLite;Data
// Source=<file>. The file is created when missing; the journal runs in WAL
// mode with commits synced at checkpoints, a session waits for another's
// lock up to the connection time-out in short steps, transactions begin
// IMMEDIATE so that two writers wait for each other instead of failing late,
// and statements run again are prepared once per session, also when they
// differ only in the values they compare or assign.

#include <cstdint>
#include <memory>

#include "platform/db/backend.h"

namespace db::sqlite {

std::unique_ptr<Backend> Open(const ConnectionString& connection, const OpenOptions& options);

// Sessions opened by this process so far (benchmarks count them).
uint64_t SessionsOpened();
// Statements prepared by this process so far; kept ones count once.
uint64_t StatementsPrepared();

}  // namespace db::sqlite
