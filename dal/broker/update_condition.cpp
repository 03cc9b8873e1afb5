#include "dal/broker/update_condition.h"

#include <utility>

#include "platform/text/utf16.h"

namespace korm::dal {
namespace {

struct Condition {
  std::string table;
  std::string condition;
};

Condition& ThreadCondition() {
  thread_local Condition condition;
  return condition;
}

struct LockWait {
  std::string table;
  std::optional<int32_t> seconds;
};

LockWait& ThreadLockWait() {
  thread_local LockWait wait;
  return wait;
}

}  // namespace

ScopedUpdateCondition::ScopedUpdateCondition(std::string table, std::string condition) {
  Condition& current = ThreadCondition();
  previousTable_ = std::exchange(current.table, std::move(table));
  previousCondition_ = std::exchange(current.condition, std::move(condition));
}

ScopedUpdateCondition::~ScopedUpdateCondition() {
  Condition& current = ThreadCondition();
  current.table = std::move(previousTable_);
  current.condition = std::move(previousCondition_);
}

std::string UpdateConditionFor(std::string_view table) {
  const Condition& current = ThreadCondition();
  if (current.condition.empty() || !text::EqualsIgnoreCase(current.table, table)) return {};
  return current.condition;
}

ScopedUpdateLockWait::ScopedUpdateLockWait(std::string table, int32_t seconds) {
  LockWait& current = ThreadLockWait();
  previousTable_ = std::exchange(current.table, std::move(table));
  previousSeconds_ = std::exchange(current.seconds, seconds);
}

ScopedUpdateLockWait::~ScopedUpdateLockWait() {
  LockWait& current = ThreadLockWait();
  current.table = std::move(previousTable_);
  current.seconds = previousSeconds_;
}

std::optional<int32_t> UpdateLockWaitFor(std::string_view table) {
  const LockWait& current = ThreadLockWait();
  if (!current.seconds || !text::EqualsIgnoreCase(current.table, table)) return std::nullopt;
  return current.seconds;
}

}  // namespace korm::dal
