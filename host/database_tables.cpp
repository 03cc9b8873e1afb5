#include "host/database_tables.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "common/common_main.h"
#include "dal/config/application_tables.h"
#include "dal/config/config_loader.h"
#include "dal/dal_main.h"
#include "dal/relational_database.h"
#include "dal/state/library_state.h"
#include "host/base_directory.h"
#include "host/base_directory_check.h"
#include "host/host_texts.h"
#include "platform/apartment/thread_start.h"
#include "platform/db/connection.h"
#include "platform/db/connection_string.h"
#include "platform/db/recordset.h"
#include "platform/xml/document.h"

namespace brivo::host {
namespace {

// The table every command reads first when it opens the database.
constexpr char kFirstTable[] = "AttributeConfig";

// A database of the base and the application tables it lacks.
struct Lacking {
  std::string database;
  std::vector<std::string> missing;
};

// The first SQLite file of base that lacks application tables. A file
// missing or empty has its own refusal, and is never made here.
Lacking SqliteFileLacking(const std::string& base) {
  for (const std::string& file : ConfiguredSqliteFiles(base)) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) == 0) return {};
    const auto conn = std::make_shared<db::Connection>();
    conn->Open("Provider=SQLite;Data Source=" + db::QuoteOleDbValue(file));
    if (auto missing = korm::dal::MissingApplicationTables(conn, true); !missing.empty())
      return {file, std::move(missing)};
  }
  return {};
}

// The first server database of base that lacks application tables, by the
// name of its element.
Lacking ServerDatabaseLacking(const std::string& base) {
  if (ConfiguredServers(base).empty()) return {};
  Lacking lacking;
  // On a thread of its own: the caller's thread keeps its context object
  // and data-access state.
  std::thread asker = apt::StartThread([&] {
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
        if (!database) continue;
        db::ConnectionRef conn;
        bool opened = database->OpenConnection(&conn);
        std::vector<std::string> missing;
        try {
          missing = korm::dal::MissingApplicationTables(conn, false);
        } catch (const com::ComError&) {
        }
        try {
          database->CloseConnection(opened);
        } catch (const com::ComError&) {
        }
        if (!missing.empty()) {
          lacking = {database->Name(), std::move(missing)};
          return;
        }
      }
    } catch (const std::exception&) {  // the command's own error stands
    }
  });
  asker.join();
  return lacking;
}

}  // namespace

std::string DatabaseWithoutTables(const std::string& base) {
  Lacking lacking;
  try {
    lacking = SqliteFileLacking(base);
    if (lacking.missing.empty()) lacking = ServerDatabaseLacking(base);
  } catch (const std::exception&) {  // the command's own error stands
  }
  if (lacking.missing.empty()) return {};
  // None of them: pointed at an empty database, which init fills.
  if (lacking.missing.size() == korm::dal::ApplicationTables().size())
    return HostText("Host_DatabaseHasNoTables", {lacking.database, kFirstTable, base});
  std::string names;
  for (const std::string& table : lacking.missing) names += (names.empty() ? "" : HostText("Host_ListComma")) + table;
  return HostText("Host_DatabaseLacksTables", {lacking.database, names, base});
}

}  // namespace brivo::host
