// The query and statistics registries of the entry object, the three
// entities of the query services, and the searches run on a real SQLite
// database.

#include <gtest/gtest.h>

#include "common/user.h"
#include "dal/dal_main.h"
#include "dal/query/statistics.h"
#include "dal/state/library_state.h"
#include "tests/dal/config_fixture.h"
#include "tests/dal/query_test_support.h"
#include "tests/support/com_error.h"

namespace {

using korm::dal::clsQuery;
using korm::dal::clsStatistics;

std::string QueryIDs(const com::DictionaryRef& level) {
  if (!level) return "null";
  std::string ids;
  for (const auto& entry : *level) {
    if (!ids.empty()) ids += ",";
    if (auto q = std::dynamic_pointer_cast<clsQuery>(entry.key.ToObject())) ids += q->ID;
    if (auto s = std::dynamic_pointer_cast<clsStatistics>(entry.key.ToObject())) ids += s->Ent()->ID();
  }
  return ids;
}

com::DictionaryRef ChildrenOf(const com::DictionaryRef& level, const std::string& id) {
  for (const auto& entry : *level) {
    std::string key;
    if (auto q = std::dynamic_pointer_cast<clsQuery>(entry.key.ToObject())) key = q->ID;
    if (auto s = std::dynamic_pointer_cast<clsStatistics>(entry.key.ToObject())) key = s->Ent()->ID();
    if (key == id) return std::dynamic_pointer_cast<com::Dictionary>(entry.item.ToObject());
  }
  ADD_FAILURE() << id << " not in the level";
  return nullptr;
}

class QueryRegistry : public daltest::ConfigTest {
 protected:
  void SetUp() override {
    daltest::ConfigTest::SetUp();
    WriteConfig(daltest::SqliteElement("Default", "app.db"));
    dal = std::make_shared<korm::dal::clsDalMain>();
    dal->Init(context, "KormDal.", "BrivoBll.", "RES");
    helper = dal->GetDBHelper();
    // A new database comes with the default stored queries; these tests
    // build trees of their own.
    Exec("DELETE FROM Query");
    daltest::AddFieldGroup("G", {{"ID", 1}, {"Title"}, {"AppNo"}});
  }
  void TearDown() override {
    helper.reset();
    dal.reset();
    daltest::ConfigTest::TearDown();
  }
  void Exec(const std::string& sql) {
    int32_t affected = 0;
    helper->executeOtherSql(sql, affected);
  }
  // id, parent (empty = root), type, order, name, privilege, creator
  void AddQuery(const std::string& id, const std::string& parent, int type, int order, const std::string& name,
                const std::string& privilage = "", const std::string& createdBy = "",
                const std::string& extra = "NULL, NULL") {
    Exec(
        "INSERT INTO Query (ID, ParentID, QueryType, OrderNum, Name, Privilage, CreatedBy, FromName, SearchXml, "
        "LayoutXml) VALUES ('" +
        id + "', " + (parent.empty() ? "NULL" : "'" + parent + "'") + ", " + std::to_string(type) + ", " +
        std::to_string(order) + ", '" + name + "', '" + privilage + "', '" + createdBy + "', 'G', " + extra + ")");
  }
  void AddStatistic(const std::string& id, const std::string& parent, const std::string& from, int order,
                    const std::string& privilage = "") {
    Exec("INSERT INTO StatisticsT (ID, ParentID, FromName, OrderNum, Name, Privilage, Config) VALUES ('" + id + "', " +
         (parent.empty() ? "NULL" : "'" + parent + "'") + ", '" + from + "', " + std::to_string(order) + ", 'N" + id +
         "', '" + privilage + "', '<C><Field Name=\"x\"/></C>')");
  }
  void StandardTree() {
    AddQuery("R1", "", 1, 2, "B");
    AddQuery("R2", "", 1, 2, "A");
    AddQuery("R3", "", 1, 1, "Mine", "$CreatedBy$", "other");
    AddQuery("C3", "R3", 1, 1, "Under hidden");
    AddQuery("C1", "R1", 1, 1, "Child");
    AddQuery("C9", "R1", 9, 2, "Public child");
    AddQuery("P1", "", 9, 1, "Search");
    AddQuery("L1", "", 11, 1, "Lookup");
    AddQuery("R4", "", 1, 3, "Secret", "Secret.Read");
    AddQuery("R5", "", 1, 4, "Own", "$CreatedBy$", "u");
  }

  std::shared_ptr<korm::dal::clsDalMain> dal;
  korm::dal::DBHelperPtr helper;
};

TEST_F(QueryRegistry, WithoutAUserEveryRegistryIsEmpty) {
  StandardTree();
  AddStatistic("S1", "", "Cases", 1);
  context->g_User = nullptr;
  for (const auto& dic :
       {dal->QueryMap(), dal->QueryDic(), dal->SearchDic(), dal->StatisticsDic(), dal->StatisticsMap()}) {
    ASSERT_TRUE(dic);
    EXPECT_EQ(dic->Count(), 0u);
  }
}

TEST_F(QueryRegistry, TreesHoldOnlyVisibleDefinitionsInOrder) {
  StandardTree();
  EXPECT_EQ(dal->QueryDic()->Count(), 10u);
  EXPECT_EQ(QueryIDs(dal->QueryMap()), "R2,R1,R5");
  EXPECT_EQ(QueryIDs(ChildrenOf(dal->QueryMap(), "R1")), "C1");
  EXPECT_EQ(ChildrenOf(dal->QueryMap(), "R2"), nullptr);
  EXPECT_EQ(QueryIDs(dal->SearchDic()), "P1");
  EXPECT_FALSE(dal->InQueryDic(dal->QueryMap(), "C3"));

  // A user who holds the privilege sees R4 after a rebuild.
  context->g_User->PrivilageDic = com::Dictionary::Create();
  context->g_User->PrivilageDic->Add("Secret.Read", "");
  dal->InitQueryMap();
  EXPECT_EQ(QueryIDs(dal->QueryMap()), "R2,R1,R4,R5");
}

TEST_F(QueryRegistry, SubtreesAndAdditions) {
  StandardTree();
  dal->QueryMap();
  EXPECT_EQ(QueryIDs(dal->BuildQueryDic("R1")), "C1,C9");
  const auto rooted = dal->BuildQueryDic("C1", true);
  EXPECT_EQ(QueryIDs(rooted), "C1");
  EXPECT_EQ(ChildrenOf(rooted, "C1"), nullptr);
  EXPECT_EQ(dal->BuildQueryDic("C1"), nullptr);

  EXPECT_FALSE(dal->AddtoQueryDic("nothing"));
  EXPECT_FALSE(dal->AddtoQueryDic("x' OR '1'='1"));
  EXPECT_EQ(dal->QueryDic()->Count(), 10u);

  AddQuery("C2", "R2", 1, 1, "New child");
  EXPECT_TRUE(dal->AddtoQueryDic("C2"));
  EXPECT_EQ(QueryIDs(ChildrenOf(dal->QueryMap(), "R2")), "C2");
  AddQuery("C4", "R3", 1, 1, "Under hidden");
  EXPECT_NE(testsupport::ErrorNumberOf([&] { dal->AddtoQueryDic("C4"); }), 0);
  EXPECT_TRUE(dal->QueryDic()->Exists("C4"));
}

TEST_F(QueryRegistry, SubtreeOfACycleFailsWithATrappableError) {
  AddQuery("A", "A", 1, 1, "Own parent");
  AddQuery("B", "C", 1, 1, "Loop one");
  AddQuery("C", "B", 1, 1, "Loop two");
  AddQuery("R1", "", 1, 1, "Root");
  AddQuery("K1", "R1", 1, 1, "Child");
  dal->QueryMap();
  for (const std::string id : {"A", "B", "C"}) {
    for (const bool root : {false, true}) {
      const com::ComError error = testsupport::ErrorOf([&] { dal->BuildQueryDic(id, root); });
      EXPECT_EQ(error.Number(), com::kErrInvalidArgument) << id;
      EXPECT_NE(error.Description().find("own ancestor"), std::string::npos) << id;
    }
  }
  // The acyclic part of the same registry still builds.
  EXPECT_EQ(QueryIDs(dal->BuildQueryDic("R1")), "K1");
}

TEST_F(QueryRegistry, TheUsersSettingsApply) {
  AddQuery("R1", "", 1, 1, "Q", "", "",
           "'<S><WhereField Name=\"Title\"/></S>', '<L FrozenCols=\"2\"><LayoutField Name=\"Title\"/></L>'");
  Exec(
      "INSERT INTO QueryConfig (ID, QueryID, SystemUserID, SearchXml, LayoutXml) VALUES "
      "('1', 'R1', 'u', '', '<L><LayoutField Name=\"AppNo\"/></L>'), "
      "('2', 'R1', 'other', '<S><WhereField Name=\"AppNo\"/></S>', '')");
  const auto query = std::dynamic_pointer_cast<clsQuery>(dal->QueryDic()->Item("R1").ToObject());
  EXPECT_TRUE(query->SearchFieldDic->Exists("Title"));
  EXPECT_FALSE(query->LayoutFieldDic->Exists("Title"));
  EXPECT_TRUE(query->LayoutFieldDic->Exists("AppNo"));
  EXPECT_EQ(query->FrozenCols, 2);
}

TEST_F(QueryRegistry, StatisticsGroupedByList) {
  AddStatistic("S2", "", "Cases", 2);
  AddStatistic("S1", "", "Cases", 1);
  AddStatistic("S3", "", "Tasks", 1);
  AddStatistic("S4", "", "Tasks", 2, "Nobody");
  AddStatistic("S5", "S1", "Cases", 1);
  AddStatistic("S6", "S4", "Tasks", 1);
  EXPECT_EQ(dal->StatisticsDic()->Count(), 6u);
  const auto map = dal->StatisticsMap();
  EXPECT_EQ(map->Keys().size(), 2u);
  const auto cases = std::dynamic_pointer_cast<com::Dictionary>(map->Item("Cases").ToObject());
  EXPECT_EQ(QueryIDs(cases), "S1,S2");
  EXPECT_EQ(QueryIDs(ChildrenOf(cases, "S1")), "S5");
  const auto tasks = std::dynamic_pointer_cast<com::Dictionary>(map->Item("Tasks").ToObject());
  EXPECT_EQ(QueryIDs(tasks), "S3");
  const auto st = std::dynamic_pointer_cast<clsStatistics>(dal->StatisticsDic()->Item("S1").ToObject());
  EXPECT_EQ(st->StatisticsFieldDic->Count(), 1u);
  EXPECT_FALSE(st->Ent()->ChangedFields() && st->Ent()->ChangedFields()->Count() > 0);
}

TEST_F(QueryRegistry, EntitiesTrackChangesAndRoundTrip) {
  const auto cm = helper->GetClassMapByEntityName("Query");
  ASSERT_TRUE(cm);
  auto query = std::dynamic_pointer_cast<korm::dal::Query>(cm->GenerateModel());
  ASSERT_TRUE(query);
  query->SetProperty("Name", com::Variant(std::string("Saved")));
  query->setAttributeValue("SearchOnClick", com::Variant(true));
  query->setAttributeValue("QueryType", com::Variant(9));
  query->setAttributeValue("Remark", com::Variant::Null());
  query->SetLiteralSql("Q = '$QueryID$'");
  query->SetRecordsPerPage("20");
  query->SetCFlags("0");
  EXPECT_EQ(query->SearchOnClick(), "1");
  EXPECT_EQ(query->QueryType(), "9");
  EXPECT_EQ(query->Remark(), "");
  query->Save();
  ASSERT_FALSE(query->ID().empty());
  EXPECT_EQ(query->CreatedBy(), "u");

  auto back = std::dynamic_pointer_cast<korm::dal::Query>(cm->GenerateModel());
  back->SetIDValue(query->ID());
  back->Retrieve();
  EXPECT_EQ(back->Name(), "Saved");
  EXPECT_EQ(back->LiteralSql(), "Q = '$QueryID$'");
  EXPECT_EQ(back->QueryType(), "9");

  const auto ccm = helper->GetClassMapByEntityName("QueryConfig");
  auto config = std::dynamic_pointer_cast<korm::dal::QueryConfig>(ccm->GenerateModel());
  ASSERT_TRUE(config);
  config->SetQueryID(query->ID());
  config->SetSystemUserID("u");
  config->SetLayoutXml("<L/>");
  config->Save();
  EXPECT_EQ(config->ID().size(), 38u);
  auto loaded = std::dynamic_pointer_cast<korm::dal::QueryConfig>(ccm->GenerateModel());
  loaded->SetIDValue(config->ID());
  loaded->Retrieve();
  loaded->SetLayoutXml("<L/>");
  EXPECT_FALSE(loaded->ChangedFields() && loaded->ChangedFields()->Count() > 0);
  EXPECT_NO_THROW(loaded->Save());

  // The registry sees the saved query with its tokens replaced.
  const auto registered = std::dynamic_pointer_cast<clsQuery>(dal->QueryDic()->Item(query->ID()).ToObject());
  EXPECT_EQ(registered->WhereSql, "Q = '" + query->ID() + "'");
}

TEST_F(QueryRegistry, SearchesRunOnSqlite) {
  daltest::AddFieldGroup("Q", {{"ID", 1, "#Query.ID#"}, {"Name", 0, "#Query.Name#"}});
  AddQuery("A", "", 11, 1, "50% off");
  AddQuery("B", "", 11, 2, "500 units");
  AddQuery("C", "", 11, 3, "O''Brien_1");
  AddQuery("D", "", 11, 4, "OxBrien11");
  // Read through the row reader, so the key field is found.
  auto loaded = daltest::MakeQuery(base.path() + "/rows.db", {{"FromName", "Q"},
                                                              {"SearchXml", "<S><WhereField Name=\"Name\"/></S>"},
                                                              {"LayoutXml", "<L><LayoutField Name=\"Name\"/></L>"},
                                                              {"OrderByXml", "OrderNum"},
                                                              {"RecordsPerPage", "10"},
                                                              {"FromSql", "Query"}});
  auto firstColumn = [&](const std::string& sql) {
    std::string out;
    const auto rs = helper->executeQuerySql(sql);
    for (; !rs->Eof(); rs->MoveNext()) out += rs->Fields().Item(0).Value().ToString() + ";";
    return out;
  };
  EXPECT_EQ(firstColumn(loaded->GenerateSqlForQuickSearch("50%")), "A;");
  EXPECT_EQ(firstColumn(loaded->GenerateSqlForQuickSearch("Brien_1")), "C;");
  EXPECT_EQ(firstColumn(loaded->GenerateSqlForQuickSearch("^50")), "A;B;");
  EXPECT_EQ(firstColumn(loaded->GenerateSqlForMMSearch("x' OR '1'='1")), "");

  // Field-name search and fixed values use the key entity's literals.
  EXPECT_EQ(loaded->GenerateSqlForFieldName("it's"),
            "SELECT Name FROM Query WHERE (Name = 'it''s') ORDER BY OrderNum LIMIT 1");
  EXPECT_EQ(firstColumn(loaded->GenerateSqlForFieldName("O'Brien_1")), "O'Brien_1;");
  loaded->MsgData = std::make_shared<korm::dal::clsQueryMsgData>();
  loaded->MsgData->AddDic = com::Dictionary::Create();
  loaded->MsgData->AddDic->Add("Name", "500 units");
  loaded->MsgData->AddDic->Add("ID", "");
  EXPECT_EQ(loaded->GenerateSqlForMMSearch("5"),
            "SELECT ID,Name FROM Query WHERE (Name LIKE '%5%' ESCAPE '!') AND (Name = '500 units') ORDER BY "
            "OrderNum LIMIT 10");
  EXPECT_EQ(firstColumn(loaded->GenerateSqlForMMSearch("5")), "B;");

  // A paged list on SQLite.
  std::string where;
  std::string count;
  EXPECT_EQ(firstColumn(loaded->GenerateSqlWithFilter(where, &count, nullptr, nullptr, false, 2, 2)), "C;D;");
  EXPECT_EQ(helper->GetFirstFieldValue(count), "4");
}

}  // namespace
