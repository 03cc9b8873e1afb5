#include "host/database_tables.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <thread>

#include "common/common_main.h"
#include "dal/config/config_loader.h"
#include "dal/dal_main.h"
#include "dal/relational_database.h"
#include "dal/state/library_state.h"
#include "host/base_directory.h"
#include "host/base_directory_check.h"
#include "host/host_texts.h"
#include "platform/db/connection.h"
#include "platform/db/connection_string.h"
#include "platform/db/recordset.h"
#include "platform/xml/document.h"

namespace brivo::host {
namespace {

// The table every command reads first when it opens the database.
constexpr char kFirstTable[] = "AttributeConfig";

// Whether the server database has that table, asked of its catalogue.
bool ServerHasTable(korm::dal::CRelationalDatabase& database, const std::string& table) {
  db::ConnectionRef conn;
  bool opened = database.OpenConnection(&conn);
  bool has = true;
  try {
    db::Recordset rs;
    rs.Open("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '" +
                table + "'",
            conn);
    has = rs.Eof() || rs.Fields().Item(0).Value().ToString() != "0";
  } catch (const com::ComError&) {
  }
  try {
    database.CloseConnection(opened);
  } catch (const com::ComError&) {
  }
  return has;
}

// The first SQLite file of base without that table. A file missing or
// empty has its own refusal, and is never made here.
std::string SqliteFileWithout(const std::string& base, const std::string& table) {
  for (const std::string& file : ConfiguredSqliteFiles(base)) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) == 0) return {};
    const auto conn = std::make_shared<db::Connection>();
    conn->Open("Provider=SQLite;Data Source=" + db::QuoteOleDbValue(file));
    db::Recordset rs;
    rs.Open("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '" + table + "'", conn);
    if (!rs.Eof() && rs.Fields().Item(0).Value().ToString() == "0") return file;
  }
  return {};
}

// The name of the first server database of base without that table.
std::string ServerDatabaseWithout(const std::string& base, const std::string& table) {
  if (ConfiguredServers(base).empty()) return {};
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
        if (node.NodeType() != xml::NodeKind::kElement || node.TagName() != "database" ||
            node.GetAttribute("class").value_or("") != "CMySqlDatabase")
          continue;
        const korm::dal::RelationalDatabaseRef database = loader.getRelationalDatabase(node);
        if (database && !ServerHasTable(*database, table)) {
          name = database->Name();
          return;
        }
      }
    } catch (const std::exception&) {  // the command's own error stands
    }
  });
  asker.join();
  return name;
}

}  // namespace

std::string DatabaseWithoutTables(const std::string& base) {
  std::string database;
  try {
    database = SqliteFileWithout(base, kFirstTable);
    if (database.empty()) database = ServerDatabaseWithout(base, kFirstTable);
  } catch (const std::exception&) {  // the command's own error stands
  }
  return database.empty() ? std::string() : HostText("Host_DatabaseHasNoTables", {database, kFirstTable, base});
}

}  // namespace brivo::host
