// Values written into a statement's text are taken out as parameters only
// where SQLite reads them as values, so the statement means what it did.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/sqlite/lifted_values.h"

namespace {

using db::sqlite::LiftedValue;
using db::sqlite::LiftValues;

std::string Show(const LiftedValue& v) {
  if (const auto* text = std::get_if<std::string>(&v)) return "'" + *text + "'";
  return std::to_string(std::get<int64_t>(v));
}

TEST(LiftValuesTest, TakesOutComparedAndAssignedValues) {
  struct Case {
    const char* sql;
    const char* text;
    std::vector<std::string> values;
  };
  const Case cases[] = {
      {"SELECT a FROM t WHERE ([t].[ID] = '{1}')", "SELECT a FROM t WHERE ([t].[ID] = ?)", {"'{1}'"}},
      {"UPDATE t SET a='it''s',b=7 WHERE id<>'x'", "UPDATE t SET a=?,b=? WHERE id<>?", {"'it's'", "7", "'x'"}},
      {"select * from t where a >= 10 and b like 'ab%' and c != ''",
       "select * from t where a >= ? and b like ? and c != ?", {"10", "'ab%'", "''"}},
      {"INSERT INTO t (a, b, c) VALUES ('x', 5, lower('Y'))", "INSERT INTO t (a, b, c) VALUES (?, ?, lower('Y'))",
       {"'x'", "5"}},
      {"UPDATE t SET a = 'v'; ", "UPDATE t SET a = ?", {"'v'"}},
      // Written on purpose as they stand: names, blobs, decimals, signs,
      // positions, lists, comments and quoted names.
      {"SELECT 'k' AS 'n', X'41' = b, 1.5 = c, -3 = d, a FROM t WHERE e = 'z' ORDER BY 1 LIMIT 5",
       "SELECT 'k' AS 'n', X'41' = b, 1.5 = c, -3 = d, a FROM t WHERE e = ? ORDER BY 1 LIMIT 5", {"'z'"}},
      {"UPDATE t SET s = 1 WHERE id IN ('a','b') -- it's = 'c'\n AND \"q\"\"=\" = 'd' /* = 'e' */",
       "UPDATE t SET s = ? WHERE id IN ('a','b') -- it's = 'c'\n AND \"q\"\"=\" = ? /* = 'e' */", {"1", "'d'"}},
      {"SELECT a FROM t WHERE b = 99999999999999999999", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const auto lifted = LiftValues(c.sql);
    if (c.values.empty()) {
      EXPECT_FALSE(lifted);
      continue;
    }
    ASSERT_TRUE(lifted);
    EXPECT_EQ(lifted->text, c.text);
    std::vector<std::string> shown;
    for (const LiftedValue& v : lifted->values) shown.push_back(Show(v));
    EXPECT_EQ(shown, c.values);
  }
}

TEST(LiftValuesTest, LeavesOtherTextsAsTheyStand) {
  for (const char* sql : {"CREATE TABLE t (a TEXT DEFAULT 'x')", "PRAGMA journal_mode = 'WAL'",
                          "SELECT a FROM t WHERE b = ?", "SELECT a FROM t WHERE b = :b",
                          "UPDATE t SET a = 'x'; UPDATE t SET b = 'y'", "SELECT a FROM t ORDER BY 1",
                          "SELECT 'x'"}) {
    SCOPED_TRACE(sql);
    EXPECT_FALSE(LiftValues(sql));
  }
}

}  // namespace
