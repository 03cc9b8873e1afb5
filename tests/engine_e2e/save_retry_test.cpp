// Case saves through a database whose opens fail with E_FAIL: retried
// three times five seconds apart, then the failure record on the row.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bll/enums.h"
#include "platform/text/utf16.h"
#include "tests/engine_e2e/adapter/faulty_database.h"
#include "tests/engine_e2e/engine_world.h"

namespace e2e {
namespace {

using SaveRetryTest = EngineWorld;

// SaveIP's log entries end their error text with a line "ID:" and the case's
// ID.
std::size_t SaveIPEntries(const std::string& log, const std::string& id) {
  const std::string line = "\nID:" + id;
  std::size_t n = 0;
  for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + line.size())) ++n;
  return n;
}

TEST_F(SaveRetryTest, RetriesThenSavesOrRecordsTheFailure) {
  UseDatabaseClass(kFaultyDatabaseClass);
  std::string description;
  for (int i = 0; i < 600; ++i) description += "库";
  struct Row {
    std::string id;
    int32_t site;
    int failures;  // the first save and three retries: four
    std::string status;
    std::string errInfo;
    int32_t ret;
  };
  const std::vector<Row> rows{
      {CaseId(1), kUsSite, 2, "8", "", brivo::wtDownBasicInf},
      {CaseId(2), kKrSite, 4, "3", Text("Err_SaveIP") + text::Left(description, 450),
       brivo::wtDownBasicInf | brivo::wtFailedSaveIP},
  };
  // One case after the other: log writes of two threads at the same moment
  // would drop entries.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    CaseScript failing;
    failing.saveFailures = row.failures;
    failing.saveError = description;
    script.SetCase(row.id, failing);
    const CaseList cases{{row.id, row.site}};
    Start(cases, brivo::wtDownBasicInf);
    ASSERT_TRUE(PumpUntilEnded(cases));

    EXPECT_EQ(Column(row.id, "DownloadStatusID || '|' || IFNULL(ErrInfo, '')"), row.status + "|" + row.errInfo);
    EXPECT_EQ(script.Runs(row.id), std::vector<int32_t>{row.ret});
    // Every failed attempt is logged with the case's ID.
    EXPECT_EQ(SaveIPEntries(Log(), row.id), static_cast<std::size_t>(row.failures));
    EXPECT_EQ(host->Updates(row.id), 2);
    // Each retry waited its five seconds on the clock.
    const std::vector<uint32_t> refused = CFaultySqliteDatabase::RefusedAt(row.id);
    ASSERT_EQ(refused.size(), static_cast<std::size_t>(row.failures));
    for (std::size_t i = 1; i < refused.size(); ++i) EXPECT_GE(refused[i] - refused[i - 1], 5000u) << i;
  }
  // The saved case kept its data; the failed one only got the record.
  EXPECT_EQ(Column(rows[0].id, "Name"), "Title " + RouteKey(rows[0].id));
  EXPECT_EQ(Column(rows[1].id, "Name"), "Case");
}

}  // namespace
}  // namespace e2e
