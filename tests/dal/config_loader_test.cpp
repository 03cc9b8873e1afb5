// The configuration loader: databases and helpers from the configuration
// file, class maps and the query registries from the metadata, attribute
// overrides from the default database, on SQLite and on MariaDB.

#include <gtest/gtest.h>

#include "common/blowfish.h"
#include "dal/dialects/my_sql_database.h"
#include "dal/state/error_convention.h"
#include "dal/query/query_field.h"
#include "dal/query/select_condition.h"
#include "dal/state/library_state.h"
#include "platform/db/session_keeper.h"
#include "tests/dal/config_fixture.h"
#include "tests/support/com_error.h"
#include "tests/support/open_files.h"

namespace {

using korm::dal::BrokerPtr;
using korm::dal::ClassMapRef;
using korm::dal::ThreadState;

// Entities Orders, OrderLine, OrderView (sharing Orders' table), an inactive
// one; attributes covering the column rules; two associations; select
// conditions and query fields.
constexpr char kMetadataRows[] = R"SQL(
INSERT INTO Entity (Code, Name, LocalizedName, Form, LogChanged, TableName, Flags) VALUES
  ('0010', 'Orders', NULL, '', '0', NULL, 1),
  ('0020', 'OrderLine', 'Order lines', 'frmLines', '1', '', 0),
  ('0030', 'OrderView', NULL, NULL, '', 'Orders', 0);
INSERT INTO Entity (Code, Name, IsActivity) VALUES ('0040', 'Retired', 0);
INSERT INTO Attribute (EntityName, Code, Name, LocalizedName, ColumnName, DBType, IsPrimaryKey, IsReadOnly, IsDisplayName, IsSaveNew, Remark) VALUES
  ('Orders', '01', 'ID', 'Key', NULL, 9, '1', '0', '0', '0', NULL),
  ('Orders', '02', 'Title', NULL, 'TitleText', 16, 'true', '', '1', '0', 'Shown in lists'),
  ('Orders', '03', 'Lines', NULL, 'NAV', 16, '0', '0', '0', '0', NULL),
  ('Orders', '04', 'Numbering', NULL, 'NONE', 16, '0', '0', '0', '0', NULL),
  ('Orders', '05', 'nav', NULL, 'nav', 16, '0', '0', '0', 'x', NULL),
  ('OrderLine', '01', 'ID', NULL, NULL, 9, '1', '0', '0', '0', NULL),
  ('OrderLine', '02', 'OrderID', NULL, NULL, 9, '0', '0', '0', '0', NULL),
  ('OrderLine', '03', 'OrderNum', NULL, NULL, 11, '0', '0', '0', '0', NULL),
  ('OrderView', '01', 'ID', NULL, NULL, 9, '1', '0', '0', '0', NULL),
  ('Retired', '01', 'ID', NULL, NULL, 9, '1', '0', '0', '0', NULL);
INSERT INTO Association (Code, FromEntity, ToEntity, Cardinality, Target, QueryID, FromAttribute, ToAttribute) VALUES
  ('01', 'Orders', 'OrderLine', 2, 'Lines', 'Q1', 'ID', 'OrderID'),
  ('02', 'Orders', 'OrderLine', 12, 'LineList', 'Q2', 'ID', 'OrderID');
INSERT INTO SelectCondition (FieldType, OrderNum, Operator, ControlType, LocalizedName) VALUES
  (20, 2, '= ''{0}''', 10, 'Equals'),
  (20, 1, ' LIKE N''%{0}%'' ', 10, '#Cond_Like#'),
  (10, 1, '= {0}', 11, 'Is');
INSERT INTO QueryField (FromName, EntityFieldName, OrderNum, Name, FieldType, IsFix, Flags, SelectValues) VALUES
  ('OrderList', '#Orders.Title#', 2, NULL, 20, 0, 1, NULL),
  ('OrderList', 'Count(*).Number', 3, NULL, 10, 0, 0, NULL),
  ('OrderList', '#Orders.ID#', 1, 'Key', 0, 1, 0, NULL);
)SQL";

constexpr char kAttributeConfigRows[] = R"SQL(
INSERT INTO AttributeConfig (ID, EntityName, AttributeName, LocalizedName, Remark) VALUES
  ('a1', 'Orders', 'Title', 'Headline', ''),
  ('a2', 'Orders', 'ID', '', 'The key'),
  ('a3', 'Nobody', 'Title', 'Ignored', 'Ignored');
)SQL";

// The metadata lives in the default database itself (metadata source "").
class LoadOnEngines : public daltest::ConfigTest, public testing::WithParamInterface<dbtest::Engine> {
 protected:
  void SetUp() override {
    if (GetParam() == dbtest::Engine::MariaDb) KORM_REQUIRE_MARIADB();
    daltest::ConfigTest::SetUp();
    const std::string schemaDir = GetParam() == dbtest::Engine::Sqlite ? "schema/sqlite/" : "schema/mariadb/";
    const std::string scripts = daltest::ResourceText(schemaDir + "application.sql") + ";" +
                                daltest::ResourceText(schemaDir + "metadata.sql") + ";" + kMetadataRows +
                                kAttributeConfigRows;
    if (GetParam() == dbtest::Engine::Sqlite) {
      daltest::MakeSqliteFile(base / "app.db", {scripts});
      WriteConfig(daltest::SqliteElement("Default", "app.db"));
    } else {
      conn = dbtest::Scratch(dbtest::Engine::MariaDb).Connect();
      daltest::DropMariaDbSystemTables(*conn);
      daltest::RunScript(*conn, scripts);
      WriteConfig(daltest::MariaDbElement(*context, "Default"));
    }
  }
  void TearDown() override {
    if (conn) daltest::DropMariaDbSystemTables(*conn);
    daltest::ConfigTest::TearDown();
  }
  db::ConnectionRef conn;
};

TEST_P(LoadOnEngines, BuildsEveryMapFromTheMetadata) {
  const BrokerPtr broker = Load("");
  ASSERT_EQ(broker->ClassMaps().Count(), 3u);
  const ClassMapRef orders = broker->getClassMap("Orders");
  const ClassMapRef lines = broker->getClassMap("OrderLine");
  const ClassMapRef view = broker->getClassMap("OrderView");
  ASSERT_TRUE(orders && lines && view);
  EXPECT_EQ(broker->getClassMap("Retired"), nullptr);

  // Entity defaults.
  EXPECT_EQ(orders->Form, "frmOrders");
  EXPECT_EQ(orders->TableName, "Orders");
  EXPECT_EQ(orders->DatabaseName, "Default");
  EXPECT_EQ(orders->Flags, 1);
  EXPECT_FALSE(orders->LogChanged);
  EXPECT_TRUE(view->LogChanged);  // empty text counts as set
  EXPECT_EQ(lines->Form, "frmLines");
  EXPECT_EQ(view->TableName, "Orders");
  EXPECT_EQ(view->TableClassMap(), orders);
  EXPECT_EQ(orders->TableClassMap(), nullptr);

  // Attribute columns: NAV and NONE have none, lower-case nav is a column,
  // an empty ColumnName names the column after the attribute.
  const auto attr = [&](const char* name) { return orders->getAttributeMapByString(name); };
  ASSERT_TRUE(attr("ID") && attr("Title") && attr("Lines") && attr("Numbering") && attr("nav"));
  EXPECT_EQ(attr("Lines")->ColumnMap(), nullptr);
  EXPECT_EQ(attr("Numbering")->ColumnMap(), nullptr);
  ASSERT_NE(attr("nav")->ColumnMap(), nullptr);
  EXPECT_EQ(attr("ID")->ColumnName, "");
  EXPECT_EQ(attr("ID")->ColumnMap()->Name, "ID");
  EXPECT_TRUE(attr("ID")->ColumnMap()->IsPrimaryKey);
  EXPECT_EQ(attr("ID")->ColumnMap()->TableName, "Orders");
  EXPECT_EQ(attr("ID")->ColumnMap()->Length, 0);
  EXPECT_EQ(attr("Title")->ColumnMap()->Name, "TitleText");
  EXPECT_FALSE(attr("Title")->ColumnMap()->IsPrimaryKey);  // only "1" makes a key
  EXPECT_TRUE(attr("Title")->ReadOnly);                    // empty reads as True
  EXPECT_FALSE(attr("ID")->ReadOnly);
  EXPECT_TRUE(attr("nav")->IsSaveNew);
  EXPECT_EQ(attr("Title")->DefLocalizedName, "#Orders.Title#");
  EXPECT_EQ(orders->DisplayNameAttributeMap(), attr("Title"));
  EXPECT_EQ(orders->getKeySize(), 1);
  EXPECT_EQ(orders->getSize(), 3);  // ID, TitleText, nav

  // AttributeConfig overrides the current texts, not the metadata's.
  EXPECT_EQ(attr("Title")->LocalizedName(), "Headline");
  EXPECT_EQ(attr("Title")->Remark, "Shown in lists");
  EXPECT_EQ(attr("Title")->DefRemark, "Shown in lists");
  EXPECT_EQ(attr("ID")->LocalizedName(), "Key");
  EXPECT_EQ(attr("ID")->Remark, "The key");

  // Associations: a Target attribute, or none with a show-in-form bit; the
  // master-slave one with a QueryID numbers the rows of OrderLine.
  const auto associations = orders->AssociationMaps();
  ASSERT_TRUE(associations);
  ASSERT_EQ(associations->Count(), 2u);
  const auto first = associations->Find("Lines");
  const auto second = associations->Find("LineList");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Target(), attr("Lines"));
  EXPECT_EQ(first->ForClass(), lines);
  EXPECT_EQ(first->FromAttrMap(), attr("ID"));
  EXPECT_EQ(first->ToAttrMap(), lines->getAttributeMapByString("OrderID"));
  EXPECT_EQ(second->Target(), nullptr);
  EXPECT_EQ(lines->OrderNumMap(), second);

  // Databases and helpers under the same name; the default helper.
  const auto helper = broker->GetDBHelperObject("Default");
  ASSERT_TRUE(helper);
  EXPECT_EQ(ThreadState().g_DefaultDBHelper, helper);
  EXPECT_EQ(helper->Database(), broker->getRelationalDatabase("Default"));
  EXPECT_EQ(helper->Database()->Name(), "Default");
}

TEST_P(LoadOnEngines, FillsTheQueryRegistries) {
  Load("");
  const com::DictionaryRef conditions = ThreadState().g_SelectConditionDic;
  ASSERT_TRUE(conditions);
  ASSERT_EQ(conditions->Count(), 2u);
  EXPECT_EQ(conditions->Keys()[0], com::Variant(int32_t{10}));  // FieldType order
  const auto text = std::static_pointer_cast<com::Dictionary>(conditions->Item(com::Variant(int32_t{20})).ToObject());
  ASSERT_EQ(text->Count(), 2u);
  // OrderNum order; templates become SPrintF formats without the N prefix.
  EXPECT_EQ(text->Keys()[0].ToString(), "LIKE '\\%%s\\%'");
  EXPECT_EQ(text->Keys()[1].ToString(), "= '%s'");
  const auto like = std::static_pointer_cast<korm::dal::clsSelectCondition>(text->Items()[0].ToObject());
  EXPECT_EQ(like->LocalizedName(), "Cond_Like");  // a key without a language text
  EXPECT_EQ(like->ControlType, 10);

  const com::DictionaryRef fields = ThreadState().g_QueryFieldDic;
  ASSERT_TRUE(fields);
  const auto group = std::static_pointer_cast<com::Dictionary>(fields->Item(com::Variant("OrderList")).ToObject());
  ASSERT_EQ(group->Count(), 3u);
  const std::vector<com::Variant> names = group->Keys();
  EXPECT_EQ(names[0].ToString(), "Key");
  EXPECT_EQ(names[1].ToString(), "Title");  // the attribute's name
  EXPECT_EQ(names[2].ToString(), "Count(*)");
  const auto title = std::static_pointer_cast<korm::dal::clsQueryField>(group->Items()[1].ToObject());
  EXPECT_EQ(title->am, ThreadState().g_Broker->getClassMap("Orders")->getAttributeMapByString("Title"));
  EXPECT_EQ(title->Flags(), 1);
  const auto count = std::static_pointer_cast<korm::dal::clsQueryField>(group->Items()[2].ToObject());
  EXPECT_EQ(count->am->LocalizedName(), "Number");
  EXPECT_EQ(count->am->DBType, -1);
  EXPECT_EQ(count->SelectValueDic(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Engines, LoadOnEngines, KORM_ENGINES);

// Small broken fixtures, each with the error it must end the load with.
struct BrokenCase {
  const char* name;
  const char* rows;  // added to a valid entity Orders (ID, Title)
  const char* config;  // empty: a valid SQLite default
  int32_t code;
  const char* inDescription;
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class LoadErrors : public daltest::ConfigTest, public testing::WithParamInterface<BrokenCase> {};

TEST_P(LoadErrors, EndTheLoadWithTheirNumber) {
  const BrokenCase& c = GetParam();
  const std::string meta = base / "meta.db";
  daltest::MakeSqliteFile(meta, {daltest::ResourceText("schema/sqlite/metadata.sql"),
                                 "INSERT INTO Entity (Code, Name) VALUES ('01', 'Orders');"
                                 "INSERT INTO Attribute (EntityName, Code, Name, IsPrimaryKey) VALUES "
                                 "('Orders', '01', 'ID', '1'), ('Orders', '02', 'Title', '0');",
                                 c.rows});
  if (std::string(c.config) == "missing") {
    std::filesystem::remove(base / "Config/App.xml");
  } else if (std::string(c.config) == "malformed") {
    base.Write("Config/App.xml", "<Config><database name=");
  } else {
    WriteConfig(*c.config ? c.config : daltest::SqliteElement("Default", "app.db"));
  }
  const com::ComError e = testsupport::ErrorOf([&] { Load(meta); });
  EXPECT_EQ(e.Number(), korm::dal::DalErrorNumber(c.code)) << e.Description();
  EXPECT_NE(e.Description().find(c.inDescription), std::string::npos) << e.Description();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadErrors,
    testing::Values(
        BrokenCase{"NoConfigFile", "", "missing", 20005, "Cannot load " },
        BrokenCase{"MalformedConfig", "", "malformed", 20005, "Config/App.xml"},
        BrokenCase{"NoDefaultDatabase", "", "<database name=\"Other\" class=\"CSqliteDatabase\"/>", 20010,
                   "No database Default"},
        BrokenCase{"UnknownEntityDatabase",
                   "INSERT INTO Entity (Code, Name, DatabaseName) VALUES ('02', 'Archive', 'Attic');", "", 20010,
                   "No database Attic"},
        BrokenCase{"BadNavXml", "UPDATE Entity SET NavXml = '<Nav><NavNode' WHERE Name = 'Orders';", "", 20006,
                   "Bad XML: <Nav><NavNode"},
        BrokenCase{"UnknownFromEntity",
                   "INSERT INTO Association VALUES ('01', 'Nobody', 'Orders', 2, 'Title', '', 'ID', 'ID');", "",
                   20007, "Bad association FromEntity: Nobody"},
        BrokenCase{"UnknownToEntity",
                   "INSERT INTO Association VALUES ('01', 'Orders', 'Nobody', 2, 'Title', '', 'ID', 'ID');", "",
                   20007, "Bad association ToEntity: Nobody"},
        BrokenCase{"TargetWithoutShowBits",
                   "INSERT INTO Association VALUES ('01', 'Orders', 'Orders', 4, 'Missing', '', 'ID', 'ID');", "",
                   20007, "Bad association Target: Missing"},
        BrokenCase{"UnknownFromAttribute",
                   "INSERT INTO Association VALUES ('01', 'Orders', 'Orders', 8, 'Title', '', 'Nope', 'ID');", "",
                   20007, "Bad association FromAttribute: Nope"},
        BrokenCase{"UnknownToAttribute",
                   "INSERT INTO Association VALUES ('01', 'Orders', 'Orders', 16, 'X', '', 'ID', 'Nope');", "",
                   20007, "Bad association ToAttribute: Nope"}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

class ConfigLoader : public daltest::ConfigTest {};

TEST_F(ConfigLoader, DeciphersThePasswordAndSkipsIncompleteElements) {
  const std::string cipher = context->g_enc()->EncodeCBCToHex("s3cr;et");
  WriteConfig(daltest::SqliteElement("Default", "app.db") +
              "<database name=\"Remote\" class=\"CMySqlDatabase\">"
              "<parameter name=\"serverName\" value=\"db.example\"/>"
              "<parameter name=\"password\" value=\"" + cipher + "\"/>"
              "<parameter name=\"userName\"/>"
              "<!-- a comment --><other name=\"x\"/></database>"
              "<database name=\"NoClass\"/><Database name=\"Case\" class=\"CSqliteDatabase\"/>");
  const BrokerPtr broker = Load("RES");
  EXPECT_EQ(broker->Databases().Count(), 2u);
  const auto remote = broker->getRelationalDatabase("Remote");
  ASSERT_TRUE(remote);
  EXPECT_EQ(remote->getProperty("password"), "s3cr;et");
  EXPECT_EQ(remote->getProperty("serverName"), "db.example");
  EXPECT_EQ(remote->getProperty("userName"), "");
  ASSERT_TRUE(broker->GetDBHelperObject("Remote"));
  EXPECT_EQ(broker->GetDBHelperObject("Remote")->Database(), remote);
}

TEST_F(ConfigLoader, FailsOnAnEmptyPasswordAndAnUnknownClass) {
  WriteConfig(daltest::SqliteElement("Default", "app.db") +
              "<database name=\"R\" class=\"CMySqlDatabase\"><parameter name=\"password\" value=\"\"/></database>");
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { Load("RES"); }), com::kErrSubscriptOutOfRange);

  daltest::StopLibrary();
  context = daltest::StartLibrary(base);
  ThreadState().g_dalProjName = "KormDal.";
  WriteConfig("<database name=\"Default\" class=\"CNoSuchDatabase\"/>");
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { Load("RES"); }), com::kErrCannotCreateObject);
}

TEST_F(ConfigLoader, CreatesAMissingSqliteDefaultWithTheSystemTablesAndDefaults) {
  WriteConfig(daltest::SqliteElement("Default", "data/fresh/app.db"));
  const BrokerPtr broker = Load("RES");
  ASSERT_TRUE(std::filesystem::exists(base / "data/fresh/app.db"));
  const auto helper = broker->GetDBHelperObject();
  ASSERT_TRUE(helper);
  EXPECT_EQ(helper->GetDBVersion(), "1.0");
  // A new database receives the default settings and sites.
  EXPECT_EQ(helper->GetFirstFieldValue("SELECT COUNT(*) FROM SystemConfig WHERE NameE = 'IPDownloadFiles'"), "1");
  EXPECT_EQ(helper->GetFirstFieldValue("SELECT COUNT(*) FROM Site"), "26");
  EXPECT_EQ(helper->GetFirstFieldValue("SELECT COUNT(*) FROM SelectValue"), "0");
  EXPECT_EQ(helper->GetFirstFieldValue("SELECT COUNT(*) FROM OperationLog"), "0");
  EXPECT_EQ(helper->GetFirstFieldValue("SELECT COUNT(*) FROM AttributeConfig"), "0");
}

TEST_F(ConfigLoader, OpensTheEmbeddedMetadataAndRemovesItsTemporaryFile) {
  const std::string tmp = base / "tmp";
  std::filesystem::create_directories(tmp);
  const char* saved = std::getenv("TMPDIR");
  const std::string savedValue = saved ? saved : "";
  setenv("TMPDIR", tmp.c_str(), 1);
  WriteConfig(daltest::SqliteElement("Default", "app.db"));
  EXPECT_NO_THROW(Load("RES"));
  if (saved) {
    setenv("TMPDIR", savedValue.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
  EXPECT_TRUE(ThreadState().g_SelectConditionDic);
}

TEST_F(ConfigLoader, ReadsTheMetadataOfTheSystemIdAndDeletesATmpSource) {
  const std::string rows = "INSERT INTO Entity (Code, Name) VALUES ('01', 'Note');";
  context->g_SysID = "DuderiDev";
  context->g_strVMBaseDirectory = base / "vm";
  daltest::MakeSqliteFile(base / "vm/Resources/DuderiDev.dll",
                          {daltest::ResourceText("schema/sqlite/metadata.sql"), rows});
  WriteConfig(daltest::SqliteElement("Default", "app.db"));
  EXPECT_TRUE(Load("VM")->getClassMap("Note"));

  ThreadState().g_SelectConditionDic.reset();
  ThreadState().g_QueryFieldDic.reset();
  const std::string tmpSource = base / "copy.tmp";
  daltest::MakeSqliteFile(tmpSource, {daltest::ResourceText("schema/sqlite/metadata.sql"), rows});
  EXPECT_TRUE(Load(tmpSource)->getClassMap("Note"));
  EXPECT_FALSE(std::filesystem::exists(tmpSource));

  // "res" in lower case is a path, and a missing metadata file is not made.
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { Load("res"); }), com::kErrFileNotFound);
  EXPECT_FALSE(std::filesystem::exists(base / "res"));
}

// A thread that keeps its sessions still closes a metadata file before it
// removes it.
TEST_F(ConfigLoader, AThreadKeepingItsSessionsClosesTheTmpSourceItRemoves) {
  const db::SessionKeeper keeper;
  const std::string tmpSource = base / "meta.tmp";
  daltest::MakeSqliteFile(tmpSource, {daltest::ResourceText("schema/sqlite/metadata.sql"),
                                      "INSERT INTO Entity (Code, Name) VALUES ('01', 'Note');"});
  WriteConfig(daltest::SqliteElement("Default", "app.db"));
  EXPECT_TRUE(Load(tmpSource)->getClassMap("Note"));
  EXPECT_FALSE(std::filesystem::exists(tmpSource));
  EXPECT_EQ(testsupport::DescriptorsOn(tmpSource), 0);
}

TEST_F(ConfigLoader, ReadsEntityNamesWithAnApostrophe) {
  const std::string meta = base / "meta.db";
  daltest::MakeSqliteFile(meta, {daltest::ResourceText("schema/sqlite/metadata.sql"),
                                 "INSERT INTO Entity (Code, Name) VALUES ('01', 'O''Brien');"
                                 "INSERT INTO Attribute (EntityName, Code, Name) VALUES ('O''Brien', '01', 'ID');"});
  WriteConfig(daltest::SqliteElement("Default", "app.db"));
  const ClassMapRef cm = Load(meta)->getClassMap("O'Brien");
  ASSERT_TRUE(cm);
  EXPECT_TRUE(cm->getAttributeMapByString("ID"));
}

}  // namespace
