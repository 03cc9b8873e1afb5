// Loading and deleting through the broker, and its registries.

#include <gtest/gtest.h>

#include "dal/maps/map_enums.h"
#include "dal/state/error_convention.h"
#include "dal/state/library_state.h"
#include "tests/dal/dal_fixture.h"
#include "tests/dal/runtime_fixture.h"
#include "tests/support/com_error.h"

namespace {

using korm::dal::DalErrorNumber;
using testsupport::ErrorOf;

class BrokerLoadDelete : public daltest::RuntimeTest {};

TEST_P(BrokerLoadDelete, RetrieveLoadsEveryColumn) {
  Exec("INSERT INTO " + table +
       " (ID, Name, Secret, GroupID, OrderNum, CreatedBy, CreatedOn, ModifiedBy, ModifiedOn, Concurrency) VALUES "
       "('k', '名字', 's', 'g', 3, 'a', '2024-01-02 03:04:05', 'b', '2024-02-03 04:05:06', 9)");
  auto item = world->NewItem({{"ID", "k"}});
  item->Retrieve();
  EXPECT_TRUE(item->Persistent());
  EXPECT_EQ(item->ChangedFields()->Count(), 0u);
  EXPECT_EQ(item->Name(), "名字");
  EXPECT_EQ(item->OrderNum(), "3");
  EXPECT_EQ(item->CreatedOn(), "2024-01-02 03:04:05");
  EXPECT_EQ(item->ModifiedBy(), "b");
  EXPECT_EQ(item->Concurrency(), "9");
}

TEST_P(BrokerLoadDelete, RetrieveOfAMissingKeyChangesNothing) {
  auto item = world->NewItem({{"ID", "none"}, {"Name", "kept"}});
  const com::ComError error = ErrorOf([&] { item->Retrieve(); });
  EXPECT_EQ(error.Number(), DalErrorNumber(korm::dal::kErrSelectFailed.code));
  EXPECT_EQ(error.Source(), "KormDal.CPersistenceBroker.retrievePrivateObject");
  EXPECT_NE(error.Description().find("retrieveObject"), std::string::npos);
  EXPECT_FALSE(item->Persistent());
  EXPECT_EQ(item->Name(), "kept");
}

TEST_P(BrokerLoadDelete, DeleteRemovesTheRowAfterItsLogRow) {
  auto item = world->NewItem({{"Name", "gone"}});
  item->Save();
  item->Delete();
  EXPECT_FALSE(item->Persistent());
  EXPECT_EQ(item->Name(), "gone");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM " + table), "0");
  EXPECT_EQ(LogRows(), item->ID() + "|0," + item->ID() + "|3");
}

TEST_P(BrokerLoadDelete, DeleteThroughTheContractRemovesOnlyTheCallersRow) {
  auto a = world->NewItem({{"ID", "a"}});
  auto b = world->NewItem({{"ID", "b"}});
  a->Save();
  b->Save();
  korm::dal::IPersistentObject& contract = *a;
  contract.Delete(*b);
  EXPECT_FALSE(a->Persistent());
  EXPECT_TRUE(b->Persistent());
  EXPECT_EQ(Query("SELECT ID FROM " + table), "b");
}

TEST_P(BrokerLoadDelete, DeleteFailures) {
  // A new object: nothing runs.
  auto fresh = world->NewItem({{"ID", "x"}});
  const com::ComError unsaved = ErrorOf([&] { world->broker->deleteObject(*fresh); });
  EXPECT_EQ(unsaved.Number(), DalErrorNumber(korm::dal::kErrSavedDeleteContent.code));
  EXPECT_EQ(unsaved.Source(), "KormDal.CPersistenceBroker.deleteObject");
  EXPECT_EQ(LogRows(), "");

  // A persistent object whose row is already gone: the log row is undone
  // where there are transactions.
  auto item = world->NewItem({{"ID", "y"}});
  item->Save();
  Exec("DELETE FROM " + table + " WHERE ID = 'y'");
  const com::ComError missing = ErrorOf([&] { item->Delete(); });
  EXPECT_EQ(missing.Number(), DalErrorNumber(korm::dal::kErrHardDeleteFailed.code));
  EXPECT_EQ(missing.Source(), "KormDal.CPersistenceBroker.deletePrivateObject");
  EXPECT_TRUE(item->Persistent());
  EXPECT_EQ(LogRows(), GetParam() == dbtest::Engine::Sqlite ? "y|0" : "y|0,y|3");
  EXPECT_EQ(world->db->Connection()->State(), db::kStateClosed);
}

INSTANTIATE_TEST_SUITE_P(Engines, BrokerLoadDelete, KORM_ENGINES);

class BrokerRegistry : public daltest::DalTest {};

TEST_F(BrokerRegistry, LookupsFindOnlyWhatWasRegistered) {
  korm::dal::CPersistenceBroker broker;
  auto db = std::make_shared<korm::dal::CRelationalDatabase>();
  auto helper = std::make_shared<korm::dal::clsDBHelper>();
  helper->SetDatabase(db);
  broker.Databases().Add("Default", db);
  broker.DBHelpers().Add("Default", helper);
  auto cm = daltest::MakeClassMap("E", {{.name = "ID", .key = true}}, db);
  broker.ClassMaps().Add("E", cm);

  EXPECT_EQ(broker.getRelationalDatabase(), db);
  EXPECT_EQ(broker.GetDBHelper(), helper);
  EXPECT_EQ(broker.getClassMap("E"), cm);
  EXPECT_EQ(broker.getClassMap("e"), nullptr);
  EXPECT_EQ(broker.GetDBHelper("Other"), nullptr);
  EXPECT_EQ(broker.getRelationalDatabase("Other"), nullptr);
  EXPECT_FALSE(broker.DBHelpers().Exists("Other"));
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { broker.Databases().Add("Default", db); }), com::kErrKeyExists);
}

TEST_F(BrokerRegistry, TeardownLetsTheMapGraphGo) {
  std::weak_ptr<korm::dal::CAttributeMap> attribute;
  {
    korm::dal::CPersistenceBroker broker;
    auto cm = daltest::MakeClassMap("E", {{.name = "ID", .key = true}}, nullptr);
    attribute = cm->getAttributeMapByString("ID");
    broker.ClassMaps().Add("E", cm);
  }
  EXPECT_TRUE(attribute.expired());
}

}  // namespace
