// Two hundred cases over two sites with four threads each: every case ends
// exactly once, with its row and its file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bll/enums.h"
#include "tests/engine_e2e/engine_world.h"

namespace e2e {
namespace {

using ManyCasesTest = EngineWorld;

TEST_F(ManyCasesTest, TwoHundredCasesEndOnceWithFilesAndRows) {
  constexpr int kCases = 200;
  constexpr int32_t kWork = brivo::wtDownBasicInf | brivo::wtDownLawStatus | brivo::wtDownDoc;
  CaseList cases;
  for (int i = 1; i <= kCases; ++i) cases.emplace_back(CaseId(i), i % 2 == 0 ? kUsSite : kKrSite);
  Start(cases, kWork);
  ASSERT_TRUE(PumpUntilEnded(cases)) << script.FinishedCount() << " of " << kCases << " ended";

  EXPECT_EQ(script.FinishedCount(), static_cast<std::size_t>(kCases));
  int wrong = 0;
  for (const auto& [id, siteNumber] : cases) {
    const std::string key = RouteKey(id);
    const bool ok = script.Runs(id) == std::vector<int32_t>{kWork} && host->Updates(id) == 2 &&
                    Column(id,
                           "DownloadStatusID || '|' || Name || '|' || LawStatus || '|' "
                           "|| DocStatusID || '|' || "
                           "IFNULL(ErrInfo, '')") == "8|Title " + key + "|Granted|1|" &&
                    testsupport::ReadFileBytes(CaseFile(id, "Doc.pdf")) == "%PDF-1.4 /doc " + key;
    // One line per wrong case, not five hundred.
    EXPECT_TRUE(ok) << id << " site " << siteNumber << ": runs " << script.Runs(id).size() << ", updates "
                    << host->Updates(id) << ", row " << Column(id, "DownloadStatusID || '|' || IFNULL(ErrInfo, '')");
    if (!ok && ++wrong >= 5) break;
  }
  // Each site ran its cases on as many adapter threads as it allows.
  EXPECT_EQ(script.Threads(kUsSite).size(), 4u);
  EXPECT_EQ(script.Threads(kKrSite).size(), 4u);
  // No page or file was fetched twice.
  EXPECT_EQ(site.RequestCount(), static_cast<std::size_t>(2 * kCases));
}

}  // namespace
}  // namespace e2e
