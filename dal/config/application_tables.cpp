#include "dal/config/application_tables.h"

#include <algorithm>
#include <regex>

#include "dal/config/embedded_resources.h"
#include "dal/upgrade/script_split.h"
#include "platform/db/recordset.h"

namespace korm::dal {

std::vector<std::string> ApplicationTables() {
  static const std::regex create(R"((?:^|\n)\s*CREATE\s+TABLE\s+(\w+))", std::regex::icase);
  std::vector<std::string> tables;
  for (const std::string& statement : SplitUpgradeScript(res::MariaDbApplicationSchema())) {
    std::smatch m;
    if (std::regex_search(statement, m, create)) tables.push_back(m[1].str());
  }
  return tables;
}

std::vector<std::string> MissingApplicationTables(const db::ConnectionRef& conn, bool sqlite) {
  db::Recordset rs;
  rs.Open(sqlite ? "SELECT name FROM sqlite_master WHERE type = 'table'"
                 : "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()",
          conn);
  std::vector<std::string> present;
  for (; !rs.Eof(); rs.MoveNext()) present.push_back(rs.Fields().Item(0).Value().ToString());
  std::vector<std::string> missing;
  for (const std::string& table : ApplicationTables())
    if (std::find(present.begin(), present.end(), table) == present.end()) missing.push_back(table);
  return missing;
}

std::string SomeTablesMissingText(const std::string& name, const std::vector<std::string>& missing) {
  std::string names;
  for (const std::string& table : missing) names += (names.empty() ? "" : ", ") + table;
  return "the database of \"" + name + "\" holds only some of the application tables (missing: " + names +
         "); an earlier creation was interrupted or the database belongs to another program: "
         "empty it, or name an empty database, and run init again";
}

}  // namespace korm::dal
