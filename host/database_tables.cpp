#include "host/database_tables.h"

#include <exception>
#include <thread>

#include "common/common_main.h"
#include "dal/config/config_loader.h"
#include "dal/dal_main.h"
#include "dal/relational_database.h"
#include "dal/state/library_state.h"
#include "host/base_directory.h"
#include "host/host_texts.h"
#include "platform/db/recordset.h"
#include "platform/xml/document.h"

namespace brivo::host {
namespace {

// The table every command reads first when it opens the database.
constexpr char kFirstTable[] = "AttributeConfig";

// Whether the database has that table; asked of the engine's own catalogue.
bool HasTable(korm::dal::CRelationalDatabase& database, const std::string& table) {
  std::string sql;
  if (database.TypeName() == "CMySqlDatabase") {
    sql = "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '" + table +
          "'";
  } else if (database.TypeName() == "CSqliteDatabase") {
    sql = "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '" + table + "'";
  } else {
    return true;
  }
  db::ConnectionRef conn;
  bool opened = database.OpenConnection(&conn);
  bool has = true;
  try {
    db::Recordset rs;
    rs.Open(sql, conn);
    has = rs.Eof() || rs.Fields().Item(0).Value().ToString() != "0";
  } catch (const com::ComError&) {
  }
  try {
    database.CloseConnection(opened);
  } catch (const com::ComError&) {
  }
  return has;
}

}  // namespace

std::string DatabaseWithoutTables(const std::string& base) {
  std::string name;
  // On a thread of its own: the caller's thread keeps its context object
  // and data-access state.
  std::thread asker([&] {
    try {
      const korm::CommonMainRef common = korm::CreateCommonMain(base, kAppName, base);
      korm::dal::RegisterDalClasses();
      korm::dal::LibraryState& state = korm::dal::ThreadState();
      state.g_clsCommon = common;
      state.g_dalProjName = "KormDal.";
      korm::dal::CConfigLoader loader;
      xml::Document doc;
      if (!doc.Load(loader.FileName)) return;
      const auto root = doc.DocumentElement();
      if (!root) return;
      for (const xml::Node& node : root->ChildNodes()) {
        if (node.NodeType() != xml::NodeKind::kElement || node.TagName() != "database") continue;
        const korm::dal::RelationalDatabaseRef database = loader.getRelationalDatabase(node);
        if (database && !HasTable(*database, kFirstTable)) {
          name = database->Name();
          return;
        }
      }
    } catch (const std::exception&) {  // the command's own error stands
    }
  });
  asker.join();
  return name.empty() ? std::string() : HostText("Host_DatabaseHasNoTables", {name, kFirstTable, base});
}

}  // namespace brivo::host
