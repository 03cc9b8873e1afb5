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
  // A statement may begin with its comment lines.
  static const std::regex create(R"((?:^|\n)\s*CREATE\s+TABLE\s+(\w+))", std::regex::icase);
  std::vector<std::string> tables;
  for (const std::string& statement : SplitUpgradeScript(res::MariaDbApplicationSchema())) {
    std::smatch m;
    if (std::regex_search(statement, m, create)) tables.push_back(m[1].str());
  }
  return tables;
}

bool EnsureMySqlApplicationDatabase(CRelationalDatabase& database) {
  if (!dynamic_cast<CMySqlDatabase*>(&database)) return false;
  const std::vector<std::string> tables = MySqlApplicationTables();
  const OpenedFor opened(database);
  const std::vector<std::string> present = PresentTables(opened.conn(), tables);
  if (present.size() == tables.size()) return false;
  if (!present.empty()) {
    std::vector<std::string> missing;
    for (const std::string& table : tables)
      if (std::find(present.begin(), present.end(), table) == present.end()) missing.push_back(table);
    com::Raise(com::kErrInvalidArgument, kSource,
               "the database of \"" + database.Name() + "\" holds only some of the application tables (missing: " +
                   Join(missing) +
                   "); an earlier creation was interrupted or the database belongs to another program: "
                   "empty it, or name an empty database, and run init again");
  }
  // MariaDB commits each table as it is made: a failure part way leaves
  // some, which the next run reports as above.
  for (const std::string& statement : SplitUpgradeScript(res::MariaDbApplicationSchema())) {
    opened.conn()->Execute(statement);
  }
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
