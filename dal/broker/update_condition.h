#pragma once
// A condition that a thread's updates of one table's rows carry in the
// statement itself while a ScopedUpdateCondition lives: a check made
// before the write and the write apart leave a window in which the row may
// become another's. A row the condition does not hold for is not written,
// and its save fails as an update that found no row (rolling back what the
// save wrote before it).

#include <string>
#include <string_view>

namespace korm::dal {

class ScopedUpdateCondition {
 public:
  // An empty condition adds nothing.
  ScopedUpdateCondition(std::string table, std::string condition);
  ~ScopedUpdateCondition();
  ScopedUpdateCondition(const ScopedUpdateCondition&) = delete;
  ScopedUpdateCondition& operator=(const ScopedUpdateCondition&) = delete;

 private:
  std::string previousTable_;
  std::string previousCondition_;
};

// The condition in force on this thread for updates of table (names
// compare without regard to case); empty for none.
std::string UpdateConditionFor(std::string_view table);

}  // namespace korm::dal
