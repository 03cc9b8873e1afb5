#include "tests/dal/runtime_fixture.h"

#include "dal/maps/map_enums.h"
#include "dal/state/library_state.h"
#include "platform/com/class_registry.h"
#include "tests/dal/dal_fixture.h"

namespace daltest {

using korm::dal::AttrRequiredEnum;

RuntimeWorld::RuntimeWorld(dbtest::Scratch& scratch, const std::string& table, const testsupport::TempDir& base) {
  korm::dal::RegisterEntity<Item>(com::ClassRegistry::Instance(), kPrefix);
  StartLibrary(base);
  db = scratch.NewDatabase();
  db->SetName("Default");
  helper = std::make_shared<korm::dal::clsDBHelper>();
  helper->SetDatabase(db);
  broker = std::make_shared<korm::dal::CPersistenceBroker>();
  broker->Databases().Add("Default", db);
  broker->DBHelpers().Add("Default", helper);
  korm::dal::LibraryState& state = korm::dal::ThreadState();
  state.g_Broker = broker;
  state.g_DefaultDBHelper = helper;
  // No settings: new objects take the metadata defaults without a SystemConfig table.
  state.g_SystemConfigCache = com::Dictionary::Create();

  cm = MakeClassMap(table,
                    {{.name = "ID", .key = true},
                     {.name = "Name", .logChanged = 1},
                     {.name = "Secret", .logChanged = 2},
                     {.name = "GroupID"},
                     {.name = "OrderNum"},
                     {.name = "CreatedBy"},
                     {.name = "CreatedOn"},
                     {.name = "ModifiedBy"},
                     {.name = "ModifiedOn"},
                     {.name = "Concurrency"},
                     // Masked by their names alone.
                     {.name = "LoginPWD"},
                     {.name = "OldPassword"}},
                    db);
  cm->AssemblyQualifiedName = std::string(kPrefix) + "Item";
  cm->DatabaseName = "Default";
  cm->LogChanged = true;
  cm->getAttributeMapByString("CreatedBy")->Required = AttrRequiredEnum::System;
  auto numbering = std::make_shared<korm::dal::CUDAMap>();
  numbering->Name = "Numbering";
  numbering->SetToAttrMap(cm->getAttributeMapByString("GroupID"));
  cm->addAssociationMap(numbering);
  cm->SetOrderNumMap(numbering);
  broker->ClassMaps().Add(table, cm);
}

RuntimeWorld::~RuntimeWorld() { StopLibrary(); }

std::shared_ptr<Item> RuntimeWorld::NewItem(const std::map<std::string, std::string>& values) {
  auto item = std::dynamic_pointer_cast<Item>(cm->GenerateModel());
  for (const auto& [name, value] : values) item->SetProperty(name, value);
  return item;
}

void CreateItemTables(dbtest::Scratch& scratch, db::Connection& conn, const std::string& table) {
  const std::string text = scratch.TextType();
  dbtest::Exec(conn, "CREATE TABLE " + table + " (ID VARCHAR(40) PRIMARY KEY, Name " + text + ", Secret " + text +
                         ", GroupID VARCHAR(40), OrderNum INTEGER, CreatedBy VARCHAR(40), CreatedOn VARCHAR(20), "
                         "ModifiedBy VARCHAR(40), ModifiedOn VARCHAR(20), Concurrency INTEGER, LoginPWD " +
                         text + ", OldPassword " + text + ")");
  dbtest::Exec(conn,
               "CREATE TABLE IF NOT EXISTS OperationLog (ID VARCHAR(40), EntityName VARCHAR(100), EntityID "
               "VARCHAR(40), EntityOperationID INTEGER, OperationLog " +
                   text + ", OperationTime VARCHAR(20), OperatorID VARCHAR(40))");
}

void RuntimeTest::SetUp() {
  dbtest::EngineTest::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  table = scratch().Table("Item");
  admin = scratch().Connect();
  CreateItemTables(scratch(), *admin, table);
  world = std::make_unique<RuntimeWorld>(scratch(), table, base);
}

void RuntimeTest::TearDown() {
  world.reset();
  if (admin) {
    admin->Execute("DELETE FROM OperationLog WHERE EntityName = '" + table + "'");
    admin->Close();
  }
  dbtest::EngineTest::TearDown();
}

std::string RuntimeTest::LogRows() {
  return Query("SELECT EntityID, EntityOperationID FROM OperationLog WHERE EntityName = '" + table +
               "' ORDER BY OperationTime, EntityOperationID");
}

}  // namespace daltest
