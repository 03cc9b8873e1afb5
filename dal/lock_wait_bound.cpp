#include "dal/lock_wait_bound.h"

#include "platform/com/error.h"
#include "platform/db/errors.h"

namespace korm::dal {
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

}  // namespace korm::dal
