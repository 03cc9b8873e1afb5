// A case whose work runs out of memory fails, and only that case: it ends in
// Error naming the cause in the run's words, the cases after it on the same
// threads go on, and the run ends. The adapter thread's allocations fail on
// purpose, from the member's first one on, for a count of them: the error
// path of the case runs short too.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "bll/enums.h"
#include "tests/engine_e2e/engine_world.h"

namespace e2e {
namespace {

using OutOfMemoryTest = EngineWorld;

constexpr int32_t kWork = brivo::wtDownBasicInf | brivo::wtDownLawStatus;

TEST_F(OutOfMemoryTest, TheCaseThatRanOutFailsAndTheRunGoesOn) {
  const struct {
    const char* name;
    std::size_t failing;
  } rows[] = {
      {"only the member's buffer", 1},
      {"the making of its error text too", 3},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string failing = CaseId(++n);
    const std::string after = CaseId(++n);
    const std::string other = CaseId(++n);
    CaseScript oom;
    oom.outOfMemory[brivo::wtDownLawStatus] = row.failing;
    script.SetCase(failing, oom);
    // The case after it runs on the same site's threads.
    const CaseList cases{{failing, kUsSite}, {after, kUsSite}, {other, kKrSite}};
    Start(cases, kWork);
    ASSERT_TRUE(PumpUntilEnded(cases)) << script.FinishedCount() << " cases ended";

    EXPECT_EQ(Column(failing, "DownloadStatusID"), "3");
    const std::string errInfo = Column(failing, "IFNULL(ErrInfo, '')");
    // Its words when the error path had the memory to keep them; a case
    // saved by the controller alone has its state and no text.
    if (row.failing == 1) {
      EXPECT_EQ(errInfo, Text("Err_GetOneIP") + Text("Err_OutOfMemory"));
    }
    EXPECT_EQ(errInfo.find("bad_alloc"), std::string::npos) << errInfo;
    for (const std::string& id : {after, other}) {
      EXPECT_EQ(Column(id, "DownloadStatusID || '|' || IFNULL(ErrInfo, '')"), "8|") << id;
    }
  }
}

}  // namespace
}  // namespace e2e
