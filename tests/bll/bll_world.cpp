#include "tests/bll/bll_world.h"

#include <fstream>
#include <sstream>

#include "bll/bll_state.h"
#include "bll/register_classes.h"
#include "common/blowfish.h"
#include "common/user.h"
#include "dal/state/library_state.h"
#include "tests/support/log_file.h"
#include "tests/db/resource_scripts.h"
#include "tests/support/mariadb_server.h"

namespace blltest {

namespace {

// Tables that the application scripts create, dropped before and after a
// MariaDB test (the one test database is shared).
constexpr const char* kTables[] = {"CaseInfo", "Site", "Query_CaseInfo", "IPSearch", "RecentList",
                                   "TranslateSite", "Favorite", "OperationLog", "SystemInfo", "SystemConfig",
                                   "AttributeConfig", "SelectValue"};

void DropTables(db::Connection& conn) {
  for (const char* table : kTables) dbtest::Exec(conn, std::string("DROP TABLE IF EXISTS ") + table);
}

std::string DatabaseElement(dbtest::Engine engine, korm::clsCommonMain& context, const std::string& file) {
  return engine == dbtest::Engine::Sqlite ? dbtest::SqliteElement("Default", file)
                                          : dbtest::MariaDbElement(context, "Default");
}

}  // namespace

void BllDbTest::SetUp() {
  dbtest::EngineTest::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  brivo::RegisterBllClasses();
  korm::dal::RegisterDalClasses();
  korm::dal::ThreadState() = korm::dal::LibraryState{};
  brivo::ThreadBllState() = brivo::BllState{};

  // The metadata: the framework's tables and rows, then the business objects'.
  const std::string metaFile = base / "Meta.db";
  dbtest::BuildMetadataDatabase(metaFile, {"metadata/bll.sql"});

  // The application database with its default data.
  const std::string engine = GetParam() == dbtest::Engine::Sqlite ? "sqlite" : "mariadb";
  if (GetParam() == dbtest::Engine::Sqlite) {
    admin = std::make_shared<db::Connection>();
    admin->Open("Provider=SQLite;Data Source=" + base / "app.db");
  } else {
    admin = scratch().Connect();
    DropTables(*admin);
  }
  for (const std::string& script : {"schema/" + engine + "/application.sql",
                                    "schema/" + engine + "/application_bll.sql", "defaults/" + engine + "/bll.sql"}) {
    dbtest::RunScript(*admin, dbtest::ResourceText(script));
  }

  base.Write("Resources/Languageen.xml", "<L><string id=\"Err_Description\" value=\"Description: \"/></L>");
  // The context keys its cipher in Init; the database element carries the
  // password enciphered with that key.
  const std::string head = "<?xml version=\"1.0\"?><Config LangCode=\"en:English\" LogLevel=\"0\">";
  base.Write("Config/App.xml", head + "</Config>");
  context = std::make_shared<korm::clsCommonMain>();
  context->Init(base.path(), "App", base.path());
  base.Write("Config/App.xml", head + DatabaseElement(GetParam(), *context, base / "app.db") + "</Config>");
  context->g_UnAttendedExecution = true;
  context->g_User = std::make_shared<korm::clsUser>();
  context->g_User->ID = "u";

  dalMain = std::make_shared<korm::dal::clsDalMain>();
  dalMain->Init(context, "KormDal.", "BrivoBll.", metaFile);
  helper = dalMain->GetDBHelper();
  ASSERT_TRUE(helper);
  bllMain = std::make_shared<brivo::clsBllMain>();
  bllMain->Init(context, dalMain);
}

void BllDbTest::TearDown() {
  bllMain.reset();
  helper.reset();
  dalMain.reset();
  brivo::ThreadBllState() = brivo::BllState{};
  korm::dal::ThreadState() = korm::dal::LibraryState{};
  if (admin && GetParam() == dbtest::Engine::MariaDb) DropTables(*admin);
  if (admin) admin->Close();
  admin.reset();
  dbtest::EngineTest::TearDown();
}

void BllDbTest::InsertCase(const std::string& id, const std::string& site, const std::string& ipno) {
  Exec("INSERT INTO CaseInfo (ID, SiteID, IPNO, AppNO, Name) VALUES ('" + id + "', '" + site + "', '" + ipno +
       "', 'A-" + ipno + "', 'Case " + id + "')");
}

std::string BllDbTest::Log() const { return testsupport::ReadRunLog(base.path(), "BrivoBll"); }

}  // namespace blltest
