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

}  // namespace korm::dal
