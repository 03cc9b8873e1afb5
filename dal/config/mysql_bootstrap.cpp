#include "dal/config/mysql_bootstrap.h"

#include <algorithm>
#include <map>
#include <optional>
#include <regex>
#include <set>

#include "dal/config/application_tables.h"
#include "dal/config/config_loader.h"
#include "dal/config/embedded_resources.h"
#include "dal/dal_main.h"
#include "dal/dialects/my_sql_database.h"
#include "dal/state/error_convention.h"
#include "dal/state/library_state.h"
#include "dal/upgrade/script_split.h"
#include "platform/com/error.h"
#include "platform/db/connection.h"
#include "platform/db/one_transaction.h"
#include "platform/db/recordset.h"
#include "platform/xml/document.h"

namespace korm::dal {
namespace {

constexpr char kSource[] = "KormDal.EnsureMySqlApplicationDatabase";

// The table a statement of the schema fills with default rows; empty for
// other statements. A statement may begin with its comment lines.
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

// Whether a row of the table is known by a key, so that a default row is
// found again by it.
bool HasKey(const db::ConnectionRef& conn, const std::string& table) {
  db::Recordset rs;
  rs.Open("SELECT 1 FROM information_schema.TABLE_CONSTRAINTS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '" +
              table + "' AND CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE') LIMIT 1",
          conn);
  return !rs.Eof();
}

// Puts in the default rows that are missing, all in one transaction: every
// row of a table that has none, and in a table that has some, the rows its
// key does not find (a keyless table that has rows is kept as it is).
// Returns the tables given rows, with their counts: "Site (2)".
std::string FillDefaultRows(const db::ConnectionRef& conn) {
  static const std::regex insert(R"(^((?:\s*--[^\n]*\n)*\s*)INSERT\s+INTO\b)", std::regex::icase);
  std::vector<std::string> tables;  // in script order
  std::map<std::string, int32_t> added;
  std::set<std::string> empty;  // the tables without rows before
  db::InOneTransaction(*conn, [&] {
    for (const std::string& statement : SplitUpgradeScript(res::MariaDbApplicationSchema())) {
      const std::string table = FilledTable(statement);
      if (table.empty()) continue;
      if (!added.contains(table)) {
        tables.push_back(table);
        added[table] = 0;
        if (!HasRows(conn, table)) empty.insert(table);
      }
      int32_t rows = 0;
      if (empty.contains(table)) {
        conn->Execute(statement, &rows);
      } else if (HasKey(conn, table)) {
        conn->Execute(std::regex_replace(statement, insert, "$1INSERT IGNORE INTO",
                                         std::regex_constants::format_first_only),
                      &rows);
      }
      added[table] += rows;
    }
  });
  std::string restored;
  for (const std::string& table : tables) {
    const int32_t rows = added[table];
    if (rows > 0) restored += (restored.empty() ? "" : ", ") + table + " (" + std::to_string(rows) + ")";
  }
  return restored;
}

// The database's own lock of the server while init sets it up: several
// inits at once on an empty database make it once, the others find it whole.
class SetUpLock {
 public:
  explicit SetUpLock(const db::ConnectionRef& conn, const std::string& name) : conn_(conn) {
    db::Recordset rs;
    rs.Open("SELECT GET_LOCK(CONCAT('brivo-init:', LEFT(SHA2(DATABASE(), 256), 40)), " +
                std::to_string(kWaitSeconds) + ")",
            conn_);
    const com::Variant& got = rs.Fields().Item(0).Value();
    if (got.IsNull() || got.ToString() != "1") {
      com::Raise(com::kErrInvalidArgument, kSource,
                 "the database of \"" + name + "\" has been held by another brivo init for " +
                     std::to_string(kWaitSeconds) + " s; run init again when it has ended");
    }
  }
  ~SetUpLock() {
    try {
      conn_->Execute("DO RELEASE_LOCK(CONCAT('brivo-init:', LEFT(SHA2(DATABASE(), 256), 40)))");
    } catch (const com::ComError&) {  // the server frees it with the session anyway
    }
  }
  SetUpLock(const SetUpLock&) = delete;
  SetUpLock& operator=(const SetUpLock&) = delete;

 private:
  static constexpr int kWaitSeconds = 300;
  db::ConnectionRef conn_;
};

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

std::vector<std::string> MySqlApplicationTables() { return ApplicationTables(); }

std::vector<std::string> MySqlDefaultRowTables() {
  std::vector<std::string> tables;
  for (const std::string& statement : SplitUpgradeScript(res::MariaDbApplicationSchema())) {
    std::string table = FilledTable(statement);
    if (!table.empty() && std::find(tables.begin(), tables.end(), table) == tables.end())
      tables.push_back(std::move(table));
  }
  return tables;
}

std::optional<MySqlSetUp> EnsureMySqlApplicationDatabase(CRelationalDatabase& database) {
  if (!dynamic_cast<CMySqlDatabase*>(&database)) return std::nullopt;
  const std::vector<std::string> tables = MySqlApplicationTables();
  const OpenedFor opened(database);
  const SetUpLock lock(opened.conn(), database.Name());
  const std::vector<std::string> missing = MissingApplicationTables(opened.conn(), false);
  if (missing.empty()) {
    const std::vector<std::string> defaults = MySqlDefaultRowTables();
    const bool none = std::none_of(defaults.begin(), defaults.end(),
                                   [&](const std::string& table) { return HasRows(opened.conn(), table); });
    // No default rows at all is a creation interrupted after its tables,
    // which is finished here.
    std::string restored = FillDefaultRows(opened.conn());
    if (none) return MySqlSetUp{database.Name(), {}, {}};
    if (restored.empty()) return std::nullopt;
    return MySqlSetUp{database.Name(), std::move(restored), {}};
  }
  // Only the missing tables are made, the others keep their rows. MariaDB
  // commits each table as it is made: a failure part way leaves some, which
  // the next run makes the same way.
  for (const std::string& statement : StatementsMaking(res::MariaDbApplicationSchema(), missing)) {
    if (FilledTable(statement).empty()) opened.conn()->Execute(statement);
  }
  std::string restored = FillDefaultRows(opened.conn());
  if (missing.size() == tables.size()) return MySqlSetUp{database.Name(), {}, {}};
  return MySqlSetUp{database.Name(), std::move(restored), missing};
}

std::vector<MySqlSetUp> EnsureConfiguredMySqlDatabases(const CommonMainRef& context, const std::string& dalProjName) {
  RegisterDalClasses();
  LibraryState& state = ThreadState();
  state.g_clsCommon = context;
  state.g_dalProjName = dalProjName;
  CConfigLoader loader;
  xml::Document doc;
  if (!doc.Load(loader.FileName)) RaiseDal(kErrXMLFileNotExist, kSource, {com::Variant(loader.FileName)});
  std::vector<MySqlSetUp> made;
  const std::optional<xml::Node> root = doc.DocumentElement();
  if (!root) return made;
  for (const xml::Node& node : root->ChildNodes()) {
    if (node.NodeType() != xml::NodeKind::kElement || node.TagName() != "database") continue;
    if (node.GetAttribute("class").value_or("") != "CMySqlDatabase") continue;
    const RelationalDatabaseRef database = loader.getRelationalDatabase(node);
    if (!database) continue;
    if (std::optional<MySqlSetUp> changed = EnsureMySqlApplicationDatabase(*database))
      made.push_back(std::move(*changed));
  }
  return made;
}

}  // namespace korm::dal
