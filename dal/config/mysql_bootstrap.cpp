#include "dal/config/mysql_bootstrap.h"

#include <algorithm>
#include <optional>
#include <regex>

#include "dal/config/config_loader.h"
#include "dal/config/embedded_resources.h"
#include "dal/dal_main.h"
#include "dal/dialects/my_sql_database.h"
#include "dal/state/error_convention.h"
#include "dal/state/library_state.h"
#include "dal/upgrade/script_split.h"
#include "platform/com/error.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/xml/document.h"

namespace korm::dal {
namespace {

constexpr char kSource[] = "KormDal.EnsureMySqlApplicationDatabase";

std::string Join(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

// The application tables present in the connection's current database.
std::vector<std::string> PresentTables(const db::ConnectionRef& conn, const std::vector<std::string>& wanted) {
  db::Recordset rs;
  rs.Open("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()", conn);
  std::vector<std::string> present;
  for (; !rs.Eof(); rs.MoveNext()) {
    const std::string name = rs.Fields().Item(0).Value().ToString();
    if (std::find(wanted.begin(), wanted.end(), name) != wanted.end()) present.push_back(name);
  }
  return present;
}

// The table a statement of the schema creates, or fills with default rows;
// empty for other statements. A statement may begin with its comment lines.
std::string CreatedTable(const std::string& statement) {
  static const std::regex create(R"((?:^|\n)\s*CREATE\s+TABLE\s+(\w+))", std::regex::icase);
  std::smatch m;
  return std::regex_search(statement, m, create) ? m[1].str() : std::string();
}

std::string FilledTable(const std::string& statement) {
  static const std::regex insert(R"(^(?:\s*--[^\n]*\n)*\s*INSERT\s+INTO\s+(\w+))", std::regex::icase);
  std::smatch m;
  return std::regex_search(statement, m, insert) ? m[1].str() : std::string();
}

bool HasRows(const db::ConnectionRef& conn, const std::string& table) {
  db::Recordset rs;
  rs.Open("SELECT 1 FROM `" + table + "` LIMIT 1", conn);
  return !rs.Eof();
}

// All default rows or none: a creation stopped among them leaves none.
void FillDefaultRows(const db::ConnectionRef& conn) {
  conn->BeginTrans();
  try {
    for (const std::string& statement : SplitUpgradeScript(res::MariaDbApplicationSchema())) {
      if (!FilledTable(statement).empty()) conn->Execute(statement);
    }
    conn->CommitTrans();
  } catch (...) {
    try {
      conn->RollbackTrans();
    } catch (const com::ComError&) {  // the first error is the one to report
    }
    throw;
  }
}

// Opens and closes the database's own connection around the work, so the
// session runs as the dialect sets it up (character set, SQL mode).
class OpenedFor {
 public:
  explicit OpenedFor(CRelationalDatabase& database) : database_(database) {
    opened_ = database_.OpenConnection(&conn_);
  }
  ~OpenedFor() {
    try {
      database_.CloseConnection(opened_);
    } catch (const com::ComError&) {
    }
  }
  OpenedFor(const OpenedFor&) = delete;
  OpenedFor& operator=(const OpenedFor&) = delete;
  const db::ConnectionRef& conn() const { return conn_; }

 private:
  CRelationalDatabase& database_;
  db::ConnectionRef conn_;
  bool opened_ = false;
};

}  // namespace

std::vector<std::string> MySqlApplicationTables() {
  std::vector<std::string> tables;
  for (const std::string& statement : SplitUpgradeScript(res::MariaDbApplicationSchema())) {
    std::string table = CreatedTable(statement);
    if (!table.empty()) tables.push_back(std::move(table));
  }
  return tables;
}

std::vector<std::string> MySqlDefaultRowTables() {
  std::vector<std::string> tables;
  for (const std::string& statement : SplitUpgradeScript(res::MariaDbApplicationSchema())) {
    std::string table = FilledTable(statement);
    if (!table.empty() && std::find(tables.begin(), tables.end(), table) == tables.end())
      tables.push_back(std::move(table));
  }
  return tables;
}

bool EnsureMySqlApplicationDatabase(CRelationalDatabase& database) {
  if (!dynamic_cast<CMySqlDatabase*>(&database)) return false;
  const std::vector<std::string> tables = MySqlApplicationTables();
  const OpenedFor opened(database);
  const std::vector<std::string> present = PresentTables(opened.conn(), tables);
  const std::string interrupted =
      "; an earlier creation was interrupted or the database belongs to another program: "
      "empty it, or name an empty database, and run init again";
  if (present.size() == tables.size()) {
    const std::vector<std::string> defaults = MySqlDefaultRowTables();
    std::vector<std::string> empty;
    for (const std::string& table : defaults)
      if (!HasRows(opened.conn(), table)) empty.push_back(table);
    if (empty.empty()) return false;
    // The default rows go in as one transaction: none at all is a creation
    // interrupted after its tables, which is finished here.
    if (empty.size() < defaults.size()) {
      com::Raise(com::kErrInvalidArgument, kSource,
                 "the database of \"" + database.Name() + "\" has the application tables but not all their " +
                     "default rows (none in: " + Join(empty) + ")" + interrupted);
    }
    FillDefaultRows(opened.conn());
    return true;
  }
  if (!present.empty()) {
    std::vector<std::string> missing;
    for (const std::string& table : tables)
      if (std::find(present.begin(), present.end(), table) == present.end()) missing.push_back(table);
    com::Raise(com::kErrInvalidArgument, kSource,
               "the database of \"" + database.Name() + "\" holds only some of the application tables (missing: " +
                   Join(missing) + ")" + interrupted);
  }
  // MariaDB commits each table as it is made: a failure part way leaves
  // some, which the next run reports as above.
  for (const std::string& statement : SplitUpgradeScript(res::MariaDbApplicationSchema())) {
    if (FilledTable(statement).empty()) opened.conn()->Execute(statement);
  }
  FillDefaultRows(opened.conn());
  return true;
}

std::vector<std::string> EnsureConfiguredMySqlDatabases(const CommonMainRef& context, const std::string& dalProjName) {
  RegisterDalClasses();
  LibraryState& state = ThreadState();
  state.g_clsCommon = context;
  state.g_dalProjName = dalProjName;
  CConfigLoader loader;
  xml::Document doc;
  if (!doc.Load(loader.FileName)) RaiseDal(kErrXMLFileNotExist, kSource, {com::Variant(loader.FileName)});
  std::vector<std::string> made;
  const std::optional<xml::Node> root = doc.DocumentElement();
  if (!root) return made;
  for (const xml::Node& node : root->ChildNodes()) {
    if (node.NodeType() != xml::NodeKind::kElement || node.TagName() != "database") continue;
    if (node.GetAttribute("class").value_or("") != "CMySqlDatabase") continue;
    const RelationalDatabaseRef database = loader.getRelationalDatabase(node);
    if (database && EnsureMySqlApplicationDatabase(*database)) made.push_back(database->Name());
  }
  return made;
}

}  // namespace korm::dal
