// Scheduling of cases over worker threads: queue order, thread limits, the
// report that hands its own worker the next case, and every case ending once.

#include <algorithm>
#include <set>

#include "bll/enums.h"
#include "tests/engine/controller_fixture.h"
#include "tests/support/log_file.h"

namespace controllertest {
namespace {

using brivo::wtDownBasicInf;
using brivo::wtDownDoc;
using brivo::wtNeedReLogin;
using brivo::wtReportStatus;
using brivo::wtStopWork;

// Asking for two items in one request lets the tests compare the work type as a whole, with or
// without the login bit added to it.
constexpr int32_t kBits = wtDownBasicInf | wtDownDoc;

// The adapters are held before any case is queued, so the first two cases cannot finish and free
// their workers. That gives a steady state in which the limit can be checked, and the release then
// lets the rest of the queue run through.
TEST_F(ControllerTest, HandsCasesOutInQueueOrderUnderMaxThreads) {
  RegisterScriptedAdapters({1});
  store->maxThreads[1] = "2";
  auto& script = AdapterScript::Instance();
  script.Hold();
  // All five cases belong to site 1, whose limit of "2" is the one thing that keeps c3 to c5
  // waiting.
  controller->StartDownload(Cases({{"c1", 1}, {"c2", 1}, {"c3", 1}, {"c4", 1}, {"c5", 1}}), kBits);
  ASSERT_TRUE(PumpUntil([&] { return script.Started() == 2; }));
  // Two workers, two cases; the others wait.
  EXPECT_EQ(store->saved, (std::vector<std::string>{"c1=2", "c2=2"}));
  EXPECT_EQ(store->statements,
            (std::vector<std::string>{
                "UPDATE CaseInfo SET DownloadStatusID = 0, CreatedBy='u1' WHERE ID IN ('c1','c2','c3','c4','c5')"}));
  script.Release();
  // Each case brings two host updates, so five cases make 10. Waiting for the finished count alone
  // could let the checks below run before the last updates have come in.
  ASSERT_TRUE(PumpUntil([&] { return script.Finished() == 5 && host->updates.size() == 10; }));
  // Handed out in queue order (the adapters' threads may start them in another).
  EXPECT_EQ(store->saved, (std::vector<std::string>{"c1=2", "c2=2", "c3=2", "c4=2", "c5=2"}));
  auto events = script.Events();
  // Two threads record their events in no fixed order. Sorted by id, events[0] and events[1] are
  // c1 and c2, the two cases that each opened a worker.
  std::sort(events.begin(), events.end(), [](const AdapterEvent& a, const AdapterEvent& b) { return a.id < b.id; });
  std::set<int32_t> threads;
  for (const auto& e : events) threads.insert(e.thread);
  EXPECT_EQ(threads.size(), 2u);
  // A worker from the pool starts with a fresh session; one handed the next
  // case by its own final report keeps it.
  EXPECT_EQ(events[0].workType, kBits | wtNeedReLogin);
  EXPECT_EQ(events[1].workType, kBits | wtNeedReLogin);
  // From c3 on a case goes to a worker that has just ended another one, so the login bit must be
  // absent.
  for (std::size_t i = 2; i < events.size(); ++i) EXPECT_EQ(events[i].workType, kBits) << events[i].id;
  for (const auto& e : events) {
    EXPECT_EQ(e.statusAnswer, wtReportStatus);
    EXPECT_EQ(host->UpdateCount(e.id), 2) << e.id;
  }
  EXPECT_EQ(host->statuses.size(), 5u);
}

TEST_F(ControllerTest, AFinalReportHandsTheNextCaseToTheWorkerBlockedInIt) {
  RegisterScriptedAdapters({1});
  // With a limit of one, b and c cannot get a worker of their own; they run only if the first
  // worker takes them over.
  store->maxThreads[1] = "1";
  auto& script = AdapterScript::Instance();
  controller->StartDownload(Cases({{"a", 1}, {"b", 1}, {"c", 1}}), kBits);
  ASSERT_TRUE(PumpUntil([&] { return script.Finished() == 3; }));
  const auto events = script.Events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].thread, events[1].thread);
  EXPECT_EQ(events[1].thread, events[2].thread);
  // The missing wtNeedReLogin shows that b was handed over by the report and did not start on a
  // fresh worker.
  EXPECT_EQ(events[1].workType, kBits);
  EXPECT_EQ(store->saved, (std::vector<std::string>{"a=2", "b=2", "c=2"}));
}

// Covers two ways to get no worker: a limit of zero and a site without an entry in the store.
// Neither may start a case or write a status.
TEST_F(ControllerTest, NoWorkerWithoutThreadsOrSiteRecord) {
  RegisterScriptedAdapters({1, 2});
  store->maxThreads[1] = "0";  // site 2 has no record
  controller->StartDownload(Cases({{"a", 1}, {"b", 2}}), kBits);
  // The condition never holds, so the pump runs until its limit of 20. A start that must not
  // happen cannot be waited for, only given time to show up.
  PumpUntil([] { return false; }, 20);
  EXPECT_TRUE(store->saved.empty());
  EXPECT_EQ(AdapterScript::Instance().Started(), 0u);
  EXPECT_NE(testsupport::ReadRunLog(base.path(), "BrivoServer").find("GetAWorker"), std::string::npos);
}

TEST_F(ControllerTest, ACaseNamedAgainWhileItRunsRunsAgainAfterItsFinalReport) {
  RegisterScriptedAdapters({1});
  // The limit leaves room for a second worker, so a count that stays at one is due to the case
  // already running and not to the limit.
  store->maxThreads[1] = "2";
  auto& script = AdapterScript::Instance();
  script.Hold();
  controller->StartDownload(Cases({{"a", 1}}), kBits);
  ASSERT_TRUE(PumpUntil([&] { return script.Started() == 1; }));
  // Running, the legal status asked for at once.
  controller->StartDownload(Cases({{"a", 1}}), brivo::wtDownLawStatus);
  PumpUntil([] { return false; }, 20);
  EXPECT_EQ(script.Started(), 1u) << "not on a second worker while the first runs";
  script.Release();
  // Two runs with two host updates each make the 4.
  ASSERT_TRUE(PumpUntil([&] { return script.Finished() == 2 && host->UpdateCount("a") == 4; }));
  // Pumps on after the expected end, so that a surplus third run would be caught by the size check
  // below.
  PumpUntil([] { return false; }, 20);
  const auto events = script.Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].workType, kBits | brivo::wtNeedReLogin);
  // The same worker runs it again, with its session and every item asked for.
  EXPECT_EQ(events[1].workType, kBits | brivo::wtDownLawStatus);
  EXPECT_EQ(events[1].thread, events[0].thread);
  EXPECT_EQ(store->saved, (std::vector<std::string>{"a=2", "a=2"}));
}

// The sites take turns by i % 3: site 1 gets 34 cases, sites 10 and 30 get 33 each. With two
// updates a case, the wait ends at 200 updates.
TEST_F(ControllerTest, HundredCasesOverThreeSitesEndExactlyOnce) {
  RegisterScriptedAdapters({1, 10, 30});
  const int32_t sites[] = {1, 10, 30};
  for (int32_t s : sites) store->maxThreads[s] = "4";
  std::vector<std::pair<std::string, int32_t>> cases;
  for (int i = 0; i < 100; ++i) cases.emplace_back("case" + std::to_string(i), sites[i % 3]);
  controller->StartDownload(Cases(cases), kBits);
  auto& script = AdapterScript::Instance();
  ASSERT_TRUE(PumpUntil([&] { return script.Finished() == 100 && host->updates.size() == 200; }, 100000));
  std::map<std::string, int> begun;
  std::set<int32_t> threads;
  for (const auto& e : script.Events()) {
    ++begun[e.id];
    threads.insert(e.thread);
    EXPECT_EQ(e.finalAnswer, e.workType) << e.id;
  }
  // Has to stand before the loop, because begun[id] adds an entry of 0 for an id that never ran.
  // Together the two checks rule out lost, repeated and unknown cases.
  EXPECT_EQ(begun.size(), 100u);
  for (const auto& [id, site] : cases) {
    EXPECT_EQ(begun[id], 1) << id;
    EXPECT_EQ(host->UpdateCount(id), 2) << id;
  }
  // Three sites with four threads each allow at most 12. It is an upper bound only, since how many
  // workers are needed depends on how quickly cases end.
  EXPECT_LE(threads.size(), 12u);
  EXPECT_EQ(store->saved.size(), 100u);
}

}  // namespace
}  // namespace controllertest
