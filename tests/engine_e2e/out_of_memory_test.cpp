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

class OutOfMemoryTest : public EngineWorld {
 protected:
  // Calls run with a case ID of its own for each shortage: one failure and a
  // few in a row (the error paths run short too), after each count of
  // allocations up to last.
  template <class Run>
  void EachShortage(std::size_t last, Run&& run) {
    int n = 0;
    for (const std::size_t failing : {1, 3}) {
      for (std::size_t after = 0; after <= last; ++after) {
        SCOPED_TRACE(std::to_string(failing) + " failing after " + std::to_string(after));
        run(CaseId(++n), CaseScript::Shortage{failing, after});
        if (HasFatalFailure()) return;
      }
    }
  }
};

constexpr int32_t kWork = brivo::wtDownBasicInf | brivo::wtDownLawStatus;
// More than the adapter's thread makes with operator new from a member's
// work through the case's end (the database's own go through malloc).
constexpr std::size_t kAdapterCaseEndAllocations = 90;
// More than the worker's thread makes from a case's final report through
// the next case's start.
constexpr std::size_t kWorkerCaseAllocations = 150;

TEST_F(OutOfMemoryTest, TheCaseThatRanOutFailsAndTheRunGoesOn) {
  const struct {
    const char* name;
    std::size_t failing;
  } rows[] = {
      {"only the member's buffer", 1},
      {"the making of its error text too", 3},
      // Its final report's first tries too: it goes once memory is back.
      {"the case's end too", 200},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string failing = CaseId(++n);
    const std::string after = CaseId(++n);
    const std::string other = CaseId(++n);
    CaseScript oom;
    oom.outOfMemory[brivo::wtDownLawStatus] = {row.failing, 0};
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

// The worker runs short at each of its allocations in turn, from the case's
// final report on; what the report did not meet falls on the next case's
// start on the same worker. The report is sent again until it arrives and a
// case that could not start fails for it: every case ends, and the run is
// not left waiting for one whose work is over.
TEST_F(OutOfMemoryTest, TheWorkerRunningShortLeavesNoCaseWithoutItsEnd) {
  EachShortage(kWorkerCaseAllocations, [&](const std::string& id, CaseScript::Shortage shortage) {
    CaseScript short_;
    short_.workerOutOfMemory = shortage;
    script.SetCase(id, short_);
    Start({{id, kUsSite}}, brivo::wtDownBasicInf);
    const auto state = [&] { return Column(id, "DownloadStatusID || '|' || IFNULL(ErrInfo, '')"); };
    ASSERT_TRUE(PumpUntil([&] { return state() == "8|" || state().front() == '3'; })) << state();
    if (state() != "8|") {
      EXPECT_EQ(state(), "3|" + Text("Err_OutOfMemory"));
    }
  });
}

// The adapter runs short at each point from a member's work through the
// case's end: the case ends, and is never saved as still running once its
// work is over (its end state could not be set, and the save went on).
TEST_F(OutOfMemoryTest, TheAdapterRunningShortLeavesNoCaseWithoutItsEnd) {
  EachShortage(kAdapterCaseEndAllocations, [&](const std::string& id, CaseScript::Shortage shortage) {
    CaseScript short_;
    short_.outOfMemory[brivo::wtDownLawStatus] = shortage;
    script.SetCase(id, short_);
    const CaseList cases{{id, kUsSite}};
    Start(cases, kWork);
    ASSERT_TRUE(PumpUntilEnded(cases));
    // The adapter's work is over; the case's end is saved once its report
    // gets through, which a busy machine may take a while to let happen.
    const auto state = [&] { return Column(id, "DownloadStatusID"); };
    EXPECT_TRUE(PumpUntil([&] { return state() == "8" || state() == "3"; })) << state();
  });
}

}  // namespace
}  // namespace e2e
