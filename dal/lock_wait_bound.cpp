#include "dal/lock_wait_bound.h"

#include <utility>

#include "platform/com/error.h"
#include "platform/db/errors.h"

namespace korm::dal {
namespace {

std::optional<int32_t>& ThreadReadWait() {
  thread_local std::optional<int32_t> seconds;
  return seconds;
}

}  // namespace

void RunLockWaitBounded(CRelationalDatabase& database, const std::string& sql, int32_t seconds,
                        const std::function<void(const std::string&)>& run) {
  const std::string bounded = database.getLockWaitBoundSql(sql, seconds);
  const auto awayBefore = db::ServerAwayFailures();
  try {
    run(bounded);
  } catch (const com::ComError& e) {
    if (bounded == sql || e.Number() == db::kErrLockWait || db::ServerAwayFailures() != awayBefore) throw;
    run(sql);
  }
}

ScopedReadLockWait::ScopedReadLockWait(int32_t seconds)
    : previous_(std::exchange(ThreadReadWait(), seconds)) {}

ScopedReadLockWait::~ScopedReadLockWait() { ThreadReadWait() = previous_; }

std::optional<int32_t> ReadLockWait() { return ThreadReadWait(); }

}  // namespace korm::dal
