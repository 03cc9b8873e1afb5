// A save or delete that runs out of memory midway leaves no transaction
// open behind it. One left open would hold the base's lock from every other
// writer ("database is locked" for every case after) and take in the
// thread's later saves, which nobody then commits.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <new>
#include <string>

#include "platform/com/error.h"
#include "tests/dal/runtime_fixture.h"
#include "tests/support/alloc/failing_allocations.h"

namespace {

using BrokerOutOfMemory = daltest::RuntimeTest;

// Every allocation from the point on fails, the undoing's too.
constexpr std::size_t kAllFailing = std::size_t{1} << 30;
constexpr std::size_t kStep = 3;
constexpr std::size_t kLastPoint = 3000;

TEST_P(BrokerOutOfMemory, AWriteThatRanOutLeavesTheBaseToTheOthers) {
  const struct {
    const char* name;
    bool storedFirst;
    std::function<void(daltest::Item&)> write;
  } rows[] = {
      {"a save", false, [](daltest::Item& item) { item.Save(); }},
      {"a delete", true, [](daltest::Item& item) { item.Delete(); }},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    int ranOut = 0;
    for (std::size_t after = 0; after <= kLastPoint; after += kStep) {
      SCOPED_TRACE(after);
      auto item = world->NewItem({{"Name", "ran out"}, {"GroupID", "g"}});
      if (row.storedFirst) item->Save();
      bool failed = false;
      testsupport::FailNextAllocations(kAllFailing, after);
      try {
        row.write(*item);
      } catch (const std::bad_alloc&) {
        failed = true;
      } catch (const com::ComError&) {
        failed = true;
      }
      testsupport::FailNextAllocations(0);
      // Another writer is not held off, and the thread's next save lands.
      const std::string other = "w" + std::to_string(++n);
      Exec("INSERT INTO " + table + " (ID, GroupID, OrderNum) VALUES ('" + other + "', 'w', 1)");
      auto next = world->NewItem({{"Name", "next"}, {"GroupID", "g"}});
      next->Save();
      ASSERT_EQ(Query("SELECT Name FROM " + table + " WHERE ID = '" + next->ID() + "'"), "next");
      if (!failed) break;
      ++ranOut;
    }
    EXPECT_GT(ranOut, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, BrokerOutOfMemory, KORM_ENGINES);

}  // namespace
