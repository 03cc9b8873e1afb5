#pragma once
// A real broker and helper over a scratch database on each engine: one
// entity with every system column, its table, and the change-log table.

#include <map>
#include <memory>
#include <string>

#include "dal/broker/persistence_broker.h"
#include "dal/entity/entity.h"
#include "dal/helper/db_helper.h"
#include "tests/db/scratch_database.h"
#include "tests/support/temp_dir.h"

namespace daltest {

#define DALTEST_ITEM_COLUMNS(X) \
  X(ID) X(Name) X(Secret) X(GroupID) X(OrderNum) X(CreatedBy) X(CreatedOn) X(ModifiedBy) X(ModifiedOn) X(Concurrency) \
  X(LoginPWD) X(OldPassword)

class Item : public korm::dal::CEntity<Item> {
  KORM_ENTITY_COLUMNS(Item, DALTEST_ITEM_COLUMNS)
};

// The library of one thread wired to one scratch database: a broker with
// the database and its helper registered as "Default", and the entity map.
struct RuntimeWorld {
  RuntimeWorld(dbtest::Scratch& scratch, const std::string& table, const testsupport::TempDir& base);
  ~RuntimeWorld();
  RuntimeWorld(const RuntimeWorld&) = delete;
  RuntimeWorld& operator=(const RuntimeWorld&) = delete;

  // A new object of the entity, bound to its map.
  std::shared_ptr<Item> NewItem(const std::map<std::string, std::string>& values = {});

  korm::dal::RelationalDatabaseRef db;
  std::shared_ptr<korm::dal::clsDBHelper> helper;
  std::shared_ptr<korm::dal::CPersistenceBroker> broker;
  korm::dal::ClassMapRef cm;
};

// Creates the entity table and the change-log table (shared by name).
void CreateItemTables(dbtest::Scratch& scratch, db::Connection& conn, const std::string& table);

class RuntimeTest : public dbtest::EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Query(const std::string& sql) { return dbtest::QueryText(*admin, sql); }
  void Exec(const std::string& sql) { dbtest::Exec(*admin, sql); }
  // The change-log rows of this test's entity: "EntityID|operation", in order.
  std::string LogRows();

  testsupport::TempDir base;
  std::string table;
  // A connection of the test's own, for set-up and checks.
  db::ConnectionRef admin;
  std::unique_ptr<RuntimeWorld> world;
};

}  // namespace daltest
