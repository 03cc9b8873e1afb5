// Two threads, each with its own library state, save into one table at the
// same time.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/dal/runtime_fixture.h"

namespace {

class BrokerThreads : public dbtest::EngineTest {};

TEST_P(BrokerThreads, ConcurrentSavesLoseAndDuplicateNothing) {
  constexpr int kThreads = 2;
  constexpr int kSaves = 25;
  const std::string table = scratch().Table("Item");
  db::ConnectionRef admin = scratch().Connect();
  daltest::CreateItemTables(scratch(), *admin, table);

  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      try {
        testsupport::TempDir base;
        daltest::RuntimeWorld world(scratch(), table, base);
        for (int i = 0; i < kSaves; ++i) {
          auto item = world.NewItem({{"Name", std::to_string(t) + "-" + std::to_string(i)}, {"GroupID", "g"}});
          item->Save();
        }
      } catch (const com::ComError& e) {
        failures[t] = e.Description();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& failure : failures) EXPECT_EQ(failure, "");

  EXPECT_EQ(dbtest::QueryText(*admin, "SELECT COUNT(*), COUNT(DISTINCT ID), COUNT(DISTINCT Name) FROM " + table),
            "50|50|50");
  // The highest number of the group is read inside the save's transaction
  // (SQLite) or under the group's server lock (MariaDB).
  EXPECT_EQ(dbtest::QueryText(*admin, "SELECT COUNT(DISTINCT OrderNum), MIN(OrderNum), MAX(OrderNum) FROM " + table),
            "50|1|50");
  dbtest::Exec(*admin, "DELETE FROM OperationLog WHERE EntityName = '" + table + "'");
}

INSTANTIATE_TEST_SUITE_P(Engines, BrokerThreads, KORM_ENGINES);

}  // namespace
