#include "dal/broker/order_num_lock.h"

#include <cstdint>
#include <cstdio>

#include "dal/state/error_convention.h"

namespace korm::dal {

namespace {

// Long enough to outwait a slow peer's save, short enough not to hang a host.
constexpr int32_t kLockSeconds = 30;

}  // namespace

std::string OrderNumLock::LockName(const std::string& maxOrderNumSql) {
  // FNV-1a: the same text gives the same name in every process.
  uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : maxOrderNumSql) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string("korm_ordernum_") + hex;
}

void OrderNumLock::Take(const std::string& maxOrderNumSql, const db::ConnectionRef& conn) {
  const std::string name = LockName(maxOrderNumSql);
  const std::string sql = database_.getNamedLockSql(name, kLockSeconds);
  if (sql.empty()) return;
  const auto rs = helper_.executeQuerySql(sql, conn);
  const bool taken = rs && !rs->Eof() && !rs->Fields().Item(0).Value().IsNull() &&
                     rs->Fields().Item(0).Value().ToInt32() == 1;
  if (!taken) RaiseDal(kErrInsertFailed, "KormDal.CPersistenceBroker.saveObject");
  name_ = name;
  conn_ = conn;
}

void OrderNumLock::Release() noexcept {
  if (name_.empty()) return;
  try {
    helper_.executeQuerySql(database_.getNamedUnlockSql(name_), conn_);
  } catch (...) {
  }
  name_.clear();
  conn_ = nullptr;
}

}  // namespace korm::dal
