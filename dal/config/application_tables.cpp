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

std::string StatementTable(const std::string& statement) {
  static const std::regex kinds(
      R"(^(?:\s*--[^\n]*\n)*\s*(?:CREATE\s+TABLE\s+(\w+)|CREATE\s+(?:UNIQUE\s+)?INDEX\s+\w+\s+ON\s+(\w+)|)"
      R"(ALTER\s+TABLE\s+(\w+)|INSERT\s+INTO\s+(\w+)))",
      std::regex::icase);
  std::smatch m;
  if (!std::regex_search(statement, m, kinds)) return {};
  for (size_t i = 1; i < m.size(); ++i)
    if (m[i].matched) return m[i].str();
  return {};
}

std::vector<std::string> StatementsMaking(std::string_view script, const std::vector<std::string>& tables) {
  std::vector<std::string> statements;
  for (std::string& statement : SplitUpgradeScript(script)) {
    const std::string table = StatementTable(statement);
    if (std::find(tables.begin(), tables.end(), table) != tables.end()) statements.push_back(std::move(statement));
  }
  return statements;
}

}  // namespace korm::dal
