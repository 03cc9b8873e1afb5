// The broker on the real engines: system columns, the change-log row, the
// exactly-one-row rule, Concurrency, and who owns the transaction.

#include <gtest/gtest.h>

#include <regex>

#include "common/date_time.h"
#include "dal/errors.h"
#include "dal/maps/map_enums.h"
#include "dal/state/error_convention.h"
#include "tests/dal/runtime_fixture.h"
#include "tests/support/com_error.h"
#include "tests/support/fake_clock.h"

namespace {

using daltest::Item;
using korm::dal::DalErrorNumber;
using testsupport::ErrorNumberOf;

class BrokerSave : public daltest::RuntimeTest {
 protected:
  std::string Stored(const std::string& id, const std::string& columns) {
    return Query("SELECT " + columns + " FROM " + table + " WHERE ID = '" + id + "'");
  }
};

TEST_P(BrokerSave, FirstSaveFillsEverySystemColumn) {
  testsupport::FakeClock clock(testsupport::LocalTime(2024, 5, 6, 7, 8, 9));
  testsupport::ScopedClock scoped(clock);
  auto item = world->NewItem({{"Name", "first"}, {"GroupID", "g"}});
  item->Save();

  EXPECT_TRUE(std::regex_match(item->ID(), std::regex(R"(\{[0-9A-F-]{36}\})"))) << item->ID();
  EXPECT_EQ(item->OrderNum(), "1");
  EXPECT_EQ(item->CreatedBy(), "u");
  EXPECT_EQ(item->ModifiedBy(), "u");
  EXPECT_EQ(item->Concurrency(), "1");
  EXPECT_EQ(item->CreatedOn(), item->ModifiedOn());
  if (GetParam() == dbtest::Engine::Sqlite) {
    EXPECT_EQ(item->CreatedOn(), "2024-05-06 07:08:09");
  }
  EXPECT_TRUE(std::regex_match(item->CreatedOn(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
  EXPECT_TRUE(item->Persistent());
  ASSERT_TRUE(item->ChangedFields());
  EXPECT_EQ(item->ChangedFields()->Count(), 0u);

  EXPECT_EQ(Stored(item->ID(), "Name, GroupID, OrderNum, CreatedBy, CreatedOn, ModifiedBy, ModifiedOn, Concurrency"),
            "first|g|1|u|" + item->CreatedOn() + "|u|" + item->CreatedOn() + "|1");
  EXPECT_EQ(LogRows(), item->ID() + "|0");
}

TEST_P(BrokerSave, OrderNumContinuesItsGroup) {
  for (int i = 1; i <= 4; ++i) {
    Exec("INSERT INTO " + table + " (ID, GroupID, OrderNum) VALUES ('r" + std::to_string(i) + "', 'g', " +
         std::to_string(i) + ")");
  }
  auto inGroup = world->NewItem({{"GroupID", "g"}});
  auto otherGroup = world->NewItem({{"GroupID", "it's"}});
  inGroup->Save();
  otherGroup->Save();
  EXPECT_EQ(inGroup->OrderNum(), "5");
  EXPECT_EQ(otherGroup->OrderNum(), "1");

  // Numbering happens on the first save only.
  inGroup->SetName("changed");
  inGroup->Save();
  EXPECT_EQ(Stored(inGroup->ID(), "OrderNum"), "5");
}

struct IdCase {
  const char* given;
  const char* defaultValue;
  bool expectGuid;
};

TEST_P(BrokerSave, IdIsGeneratedOnlyWhenEmptyWithoutDefault) {
  const IdCase cases[] = {{"", "", true}, {"mine", "", false}, {"", "x", false}};
  for (const IdCase& c : cases) {
    world->cm->getAttributeMapByString("ID")->DefaultValue = c.defaultValue;
    auto item = std::make_shared<Item>();
    item->SetClassMap(world->cm);
    item->SetID(c.given);
    item->SetName(std::string("case ") + c.given + c.defaultValue);
    if (c.expectGuid || *c.given) {
      item->Save();
      EXPECT_EQ(Query("SELECT COUNT(*) FROM " + table + " WHERE Name = '" + item->Name() + "'"), "1");
    } else {
      // The empty key goes to the database as it is, which an engine may refuse.
      (void)testsupport::ErrorNumberOf([&] { item->Save(); });
    }
    if (c.expectGuid) {
      EXPECT_EQ(item->ID().size(), 38u) << item->ID();
    } else {
      EXPECT_EQ(item->ID(), c.given);
    }
  }
}

TEST_P(BrokerSave, CreatedByNeedsTheSystemBitModifiedByDoesNot) {
  world->cm->getAttributeMapByString("CreatedBy")->Required = korm::dal::AttrRequiredEnum::Require;
  auto item = world->NewItem({{"Name", "n"}});
  item->Save();
  EXPECT_EQ(item->CreatedBy(), "");
  EXPECT_EQ(item->ModifiedBy(), "u");
  EXPECT_EQ(Stored(item->ID(), "CreatedBy, ModifiedBy"), "NULL|u");
}

// Who and when are written by every save, also when the object holds their
// values already and another session changed them in the row meanwhile.
TEST_P(BrokerSave, EverySaveWritesWhoAndWhenChangedTheRow) {
  testsupport::FakeClock clock(testsupport::LocalTime(2024, 5, 6, 7, 8, 9));
  testsupport::ScopedClock scoped(clock);
  auto item = world->NewItem({{"Name", "v1"}});
  item->Save();
  Exec("UPDATE " + table + " SET ModifiedBy = 'other', ModifiedOn = '2000-01-01 00:00:00' WHERE ID = '" +
       item->ID() + "'");
  item->SetName("v2");
  item->Save();
  EXPECT_EQ(Stored(item->ID(), "Name, ModifiedBy, ModifiedOn"), "v2|u|" + item->ModifiedOn());
  ASSERT_TRUE(item->ChangedFields());
  EXPECT_EQ(item->ChangedFields()->Count(), 0u);
}

TEST_P(BrokerSave, UpdateRaisesConcurrencyAndLogsFirst) {
  auto item = world->NewItem({{"Name", "v1"}});
  item->Save();
  item->SetName("v2");
  item->Save();
  EXPECT_EQ(item->Concurrency(), "2");
  EXPECT_EQ(Stored(item->ID(), "Name, Concurrency"), "v2|2");
  EXPECT_EQ(LogRows(), item->ID() + "|0," + item->ID() + "|1");
}

TEST_P(BrokerSave, StaleConcurrencyFailsAndStepsBack) {
  auto item = world->NewItem({{"Name", "v1"}});
  item->Save();
  auto mine = world->NewItem({{"ID", item->ID()}});
  mine->Retrieve();
  auto theirs = world->NewItem({{"ID", item->ID()}});
  theirs->Retrieve();
  theirs->SetName("theirs");
  theirs->Save();

  mine->SetName("mine");
  const com::ComError error = testsupport::ErrorOf([&] { mine->Save(); });
  EXPECT_EQ(error.Number(), DalErrorNumber(korm::dal::kErrUpdateFailed.code));
  EXPECT_EQ(error.Source(), "CPersistenceBroker");
  EXPECT_EQ(mine->Concurrency(), "1");
  EXPECT_TRUE(mine->Persistent());
  EXPECT_EQ(Stored(item->ID(), "Name, Concurrency"), "theirs|2");
  // The change-log row of the failed update is undone with it where the
  // dialect has transactions; MySQL statements commit one by one.
  const std::string failedLog = GetParam() == dbtest::Engine::Sqlite ? "" : "," + item->ID() + "|1";
  EXPECT_EQ(LogRows(), item->ID() + "|0," + item->ID() + "|1" + failedLog);

  // A reload and a repeated save go through.
  mine->Retrieve();
  mine->SetName("mine");
  mine->Save();
  EXPECT_EQ(Stored(item->ID(), "Name, Concurrency"), "mine|3");
}

TEST_P(BrokerSave, AnUpdateOfTwoRowsFails) {
  // A legacy table without a key can hold the object's row twice.
  const std::string keyless = table + "K";
  Exec("CREATE TABLE " + keyless + " AS SELECT * FROM " + table + " WHERE 1 = 0");
  Exec("DROP TABLE " + table);
  Exec("ALTER TABLE " + keyless + " RENAME TO " + table);
  auto item = world->NewItem({{"Name", "v1"}});
  item->Save();
  Exec("INSERT INTO " + table + " SELECT * FROM " + table);

  item->SetName("v2");
  const com::ComError error = testsupport::ErrorOf([&] { item->Save(); });
  EXPECT_EQ(error.Number(), DalErrorNumber(korm::dal::kErrUpdateFailed.code));
  EXPECT_EQ(item->Concurrency(), "1");
  EXPECT_TRUE(item->Persistent());
  // Undone where the dialect has transactions; MySQL statements commit one by one.
  const std::string stored = GetParam() == dbtest::Engine::Sqlite ? "v1|1,v1|1" : "v2|2,v2|2";
  EXPECT_EQ(Stored(item->ID(), "Name, Concurrency"), stored);
}

TEST_P(BrokerSave, CoverKeepsConcurrencyButFillsAnEmptyOne) {
  auto item = world->NewItem({{"Name", "v1"}, {"Concurrency", "7"}});
  item->SetPersMode(korm::dal::PMCover);
  item->Save();
  EXPECT_EQ(item->Concurrency(), "7");
  item->SetName("v2");
  item->Save();
  EXPECT_EQ(Stored(item->ID(), "Name, Concurrency"), "v2|7");

  auto empty = world->NewItem({{"Name", "e"}});
  empty->SetPersMode(korm::dal::PMCover);
  empty->Save();
  EXPECT_EQ(empty->Concurrency(), "1");
}

TEST_P(BrokerSave, FailedInsertKeepsValuesForARetry) {
  auto first = world->NewItem({{"ID", "dup"}, {"Name", "one"}});
  first->Save();
  auto second = world->NewItem({{"ID", "dup"}, {"Name", "two"}, {"GroupID", "g"}});
  EXPECT_NE(ErrorNumberOf([&] { second->Save(); }), 0);
  EXPECT_FALSE(second->Persistent());
  EXPECT_EQ(second->Concurrency(), "0");  // raised from empty to 1, then stepped back
  EXPECT_EQ(second->OrderNum(), "1");
  EXPECT_GT(second->ChangedFields()->Count(), 0u);
  EXPECT_EQ(Stored("dup", "Name"), "one");
  const std::string failedLog = GetParam() == dbtest::Engine::Sqlite ? "" : ",dup|0";
  EXPECT_EQ(LogRows(), "dup|0" + failedLog);

  Exec("DELETE FROM " + table + " WHERE ID = 'dup'");
  second->Save();
  EXPECT_EQ(Stored("dup", "Name, Concurrency"), "two|1");
}

TEST_P(BrokerSave, WithoutChangeLogOnlyTheMainStatementRuns) {
  world->cm->LogChanged = false;
  auto item = world->NewItem({{"Name", "quiet"}});
  item->Save();
  item->SetName("still quiet");
  item->Save();
  item->Delete();
  EXPECT_EQ(LogRows(), "");
}

TEST_P(BrokerSave, SaveJoinsTheCallersTransaction) {
  db::ConnectionRef conn;
  bool opened = world->db->OpenConnection(&conn);
  bool began = world->db->BeginTrans();
  ASSERT_TRUE(opened);

  auto item = world->NewItem({{"Name", "inside"}});
  item->Save();
  EXPECT_EQ(conn->State(), db::kStateOpen);
  EXPECT_EQ(conn->InTransaction(), began);
  EXPECT_TRUE(item->Persistent());

  // A failing save inside the caller's transaction leaves it to the caller.
  auto clash = world->NewItem({{"ID", item->ID()}});
  EXPECT_NE(ErrorNumberOf([&] { clash->Save(); }), 0);
  EXPECT_EQ(conn->State(), db::kStateOpen);
  EXPECT_EQ(conn->InTransaction(), began);

  world->db->Rollback(began);
  world->db->CloseConnection(opened);
  // MySQL has no transaction here: its row stays.
  EXPECT_EQ(Stored(item->ID(), "Name"), GetParam() == dbtest::Engine::Sqlite ? "" : "inside");
}

INSTANTIATE_TEST_SUITE_P(Engines, BrokerSave, KORM_ENGINES);

}  // namespace
