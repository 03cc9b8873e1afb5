// The statements that make some of the application tables, as init runs
// them on a database that lost those tables: every statement of both
// schemas belongs to a table, so none is skipped, and a table comes with its
// indexes, added columns and default rows, in script order.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "dal/config/application_tables.h"
#include "dal/config/embedded_resources.h"
#include "dal/upgrade/script_split.h"

namespace {

using korm::dal::ApplicationTables;
using korm::dal::StatementsMaking;
using korm::dal::StatementTable;

struct Schema {
  const char* name;
  std::string_view (*script)();
};

const Schema kSchemas[] = {{"sqlite", korm::dal::res::SqliteApplicationSchema},
                           {"mariadb", korm::dal::res::MariaDbApplicationSchema}};

// How a statement begins past its comment lines, on one line.
std::string Head(const std::string& statement) {
  std::size_t at = 0;
  for (;;) {
    at = statement.find_first_not_of(" \t\r\n", at);
    if (at == std::string::npos) return {};
    if (statement.compare(at, 2, "--") != 0) break;
    at = statement.find('\n', at);
    if (at == std::string::npos) return {};
  }
  std::string head = statement.substr(at, 60);
  for (char& c : head)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return head;
}

TEST(ApplicationTableStatements, EveryStatementBelongsToAnApplicationTable) {
  const std::vector<std::string> tables = ApplicationTables();
  for (const Schema& schema : kSchemas) {
    SCOPED_TRACE(schema.name);
    const std::vector<std::string> statements = korm::dal::SplitUpgradeScript(schema.script());
    ASSERT_FALSE(statements.empty());
    for (const std::string& statement : statements) {
      const std::string table = StatementTable(statement);
      EXPECT_NE(std::find(tables.begin(), tables.end(), table), tables.end()) << Head(statement);
    }
    // All the tables: the whole script.
    EXPECT_EQ(StatementsMaking(schema.script(), tables), statements);
  }
}

TEST(ApplicationTableStatements, ATableComesWithItsIndexesColumnsAndRows) {
  const struct {
    std::vector<std::string> tables;
    std::vector<std::string> heads;  // how each statement begins, comments left out
  } cases[] = {
      {{"CaseInfo"},
       {"CREATE TABLE CaseInfo", "CREATE INDEX IX_CaseInfo_IPNO ON CaseInfo", "CREATE INDEX IX_CaseInfo_AppNO ON CaseInfo",
        "CREATE INDEX IX_CaseInfo_PubNO ON CaseInfo", "CREATE INDEX IX_CaseInfo_RegNO ON CaseInfo"}},
      {{"Favorite", "Site"}, {"CREATE TABLE Site", "CREATE TABLE Favorite", "INSERT INTO Site"}},
      {{"AttributeConfig"}, {"CREATE TABLE AttributeConfig", "ALTER TABLE AttributeConfig"}},
      // A table named like the start of another takes only its own.
      {{"Query"}, {"CREATE TABLE Query ", "INSERT INTO Query "}},
      {{}, {}},
  };
  for (const Schema& schema : kSchemas) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(schema.name) + " " + (c.tables.empty() ? "none" : c.tables[0]));
      const std::vector<std::string> statements = StatementsMaking(schema.script(), c.tables);
      ASSERT_GE(statements.size(), c.heads.size());
      std::size_t next = 0;
      for (const std::string& statement : statements) {
        const std::string head = Head(statement);
        // Several statements may share a head (the rows of one table).
        if (!head.starts_with(c.heads[next]) && next + 1 < c.heads.size()) ++next;
        EXPECT_TRUE(head.starts_with(c.heads[next])) << head << " / " << c.heads[next];
      }
      if (!c.heads.empty()) {
        EXPECT_EQ(next, c.heads.size() - 1);
      }
    }
  }
}

}  // namespace
