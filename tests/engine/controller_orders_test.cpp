// Pause, finish, stop and exit orders as the adapters see them, failures of
// adapter creation, and the bulk status statements.

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bll/enums.h"
#include "common/common_main.h"
#include "common/user.h"
#include "engine/runtime/adapter_state.h"
#include "engine/runtime/held_rows.h"
#include "engine/timers/fire_once_timers.h"
#include "engine/controller/server_prog_id.h"
#include "engine/controller/worker_controller.h"
#include "tests/engine/controller_fixture.h"
#include "platform/apartment/errors.h"
#include "platform/db/server_wait.h"
#include "tests/support/alloc/failing_allocations.h"
#include "tests/support/log_file.h"
#include "tests/support/refused_threads.h"
#include "tests/support/scoped_class.h"

namespace controllertest {
namespace {

using brivo::wtDownBasicInf;
using brivo::wtFailedCreateWorker;
using brivo::wtReportStatus;
using brivo::wtStopWork;

constexpr int32_t kBits = wtDownBasicInf;

TEST_F(ControllerTest, PauseAndFinishReachTheAdapterAtItsNextReport) {
  RegisterScriptedAdapters({1});
  store->maxThreads[1] = "3";
  auto& script = AdapterScript::Instance();
  script.Hold();
  controller->StartDownload(Cases({{"p", 1}, {"f", 1}, {"r", 1}}), kBits);
  ASSERT_TRUE(PumpUntil([&] { return script.Started() == 3; }));
  controller->PauseDownload(Cases({{"p", 1}}));
  controller->FinishDownload(Cases({{"f", 1}}));
  EXPECT_EQ(store->statements[1], "UPDATE CaseInfo SET DownloadStatusID = 1 WHERE ID IN ('p')");
  EXPECT_EQ(store->statements[2], "UPDATE CaseInfo SET DownloadStatusID = 8 WHERE ID IN ('f')");
  script.Release();
  ASSERT_TRUE(PumpUntil([&] { return script.Finished() == 3; }));
  for (const auto& e : script.Events()) {
    const int32_t expected = e.id == "p" ? 0 : e.id == "f" ? wtStopWork : wtReportStatus;
    EXPECT_EQ(e.statusAnswer, expected) << e.id;
  }
  // Only the running case reached the host a second time.
  EXPECT_EQ(host->statuses, (std::vector<std::string>{"r|WN"}));
  EXPECT_EQ(host->UpdateCount("p"), 1);
  EXPECT_EQ(host->UpdateCount("f"), 1);
  EXPECT_EQ(host->UpdateCount("r"), 2);
}

TEST_F(ControllerTest, WaitingCasesPauseInPlaceAndFinishOutOfTheQueue) {
  RegisterScriptedAdapters({1});
  store->maxThreads[1] = "1";
  auto& script = AdapterScript::Instance();
  script.Hold();
  controller->StartDownload(Cases({{"a", 1}, {"w1", 1}, {"w2", 1}}), kBits);
  ASSERT_TRUE(PumpUntil([&] { return script.Started() == 1; }));
  controller->PauseDownload(Cases({{"w1", 1}}));
  controller->FinishDownload(Cases({{"w2", 1}}));
  script.Release();
  ASSERT_TRUE(PumpUntil([&] { return script.Finished() == 1 && host->UpdateCount("a") == 2; }));
  PumpUntil([] { return false; }, 20);
  EXPECT_EQ(script.Started(), 1u);
  // Named again, the paused case waits with the new bits only.
  controller->StartDownload(Cases({{"w1", 1}}), brivo::wtDownDoc);
  ASSERT_TRUE(PumpUntil([&] { return script.Finished() == 2; }));
  EXPECT_EQ(script.Events()[1].id, "w1");
  EXPECT_EQ(script.Events()[1].workType, brivo::wtDownDoc | brivo::wtNeedReLogin);
}

TEST_F(ControllerTest, AfterEndWorkEveryReportIsAnsweredWithAPause) {
  controller->EndWork();
  int32_t answer = wtReportStatus;
  controller->Report(1, 7, "x", 0, answer, "text");
  EXPECT_EQ(answer, 0);
  EXPECT_TRUE(host->statuses.empty());
}

TEST_F(ControllerTest, AWorkerAfterItsExitOrderAnswersReportsWithAPause) {
  auto worker = std::make_shared<brivo::clsWorkerController>();
  worker->Init({}, base.path(), "App", base.path(), "u1", "en-US", "", "");
  worker->BeginWork(0, "");
  ASSERT_TRUE(PumpUntil([&] { return brivo::FireOnceTimers::PendingCount() == 0; }));
  int32_t answer = wtReportStatus;
  worker->Report(1, "x", 0, answer, "");  // no controller is called
  EXPECT_EQ(answer, 0);
}

TEST_F(ControllerTest, ASiteWithoutAdapterEndsItsCasesWithError) {
  store->maxThreads[90] = "1";
  controller->StartDownload(Cases({{"x", 90}, {"y", 90}}), kBits);
  ASSERT_TRUE(PumpUntil([&] { return host->UpdateCount("y") == 2; }));
  EXPECT_EQ(store->saved, (std::vector<std::string>{"x=2", "x=3+", "y=2", "y=3+"}));
  EXPECT_EQ(host->UpdateCount("x"), 2);
  const std::string log = testsupport::ReadRunLog(base.path(), "BrivoServer");
  EXPECT_NE(log.find(":Unknow lngSite:90THREAD:"), std::string::npos);
}

TEST_F(ControllerTest, AnAdapterWhoseInitFailedIsNotReused) {
  RegisterScriptedAdapters({1});
  store->maxThreads[1] = "1";
  auto& script = AdapterScript::Instance();
  script.failInits = 1;
  controller->StartDownload(Cases({{"a", 1}, {"b", 1}}), kBits);
  ASSERT_TRUE(PumpUntil([&] { return script.Finished() == 1; }));
  EXPECT_EQ(script.inits.load(), 2);
  EXPECT_EQ(script.Events()[0].id, "b");
  EXPECT_EQ(store->saved, (std::vector<std::string>{"a=2", "a=3+", "b=2"}));
}

// An adapter that could not start ends its case by the cause. The database
// server that did not answer is the server's failure, not the case's: the
// case is left paused. Memory that ran out fails the case naming it: its
// summary has more than a pointer to the log to show.
TEST_F(ControllerTest, ACaseWhoseAdapterCouldNotStartEndsByTheCause) {
  const struct {
    const char* name;
    bool serverAway;
    bool outOfMemory;
    const char* end;
  } causes[] = {
      {"server away", true, false, "a=1+"},
      {"out of memory", false, true, "a=3:Out of memory"},
  };
  RegisterScriptedAdapters({1});
  auto& script = AdapterScript::Instance();
  for (const auto& c : causes) {
    SCOPED_TRACE(c.name);
    // A controller of its own each time, whose site has no adapter yet.
    RenewController();
    store->maxThreads[1] = "1";
    script.Reset();
    script.failInits = 1;
    script.failInitsServerAway = c.serverAway;
    script.failInitsOutOfMemory = c.outOfMemory;
    controller->StartDownload(Cases({{"a", 1}, {"b", 1}}), kBits);
    ASSERT_TRUE(PumpUntil([&] { return script.Finished() == 1; }));
    EXPECT_EQ(store->saved, (std::vector<std::string>{"a=2", c.end, "b=2"}));
  }
}

// The write that hands a case out, or that of its end, runs out of memory
// itself: it is made again once memory is back, and no case is left with
// no worker on it.
TEST_F(ControllerTest, ACaseWriteThatRanOutOfMemoryIsMadeAgain) {
  const struct {
    const char* shortSave;
    bool adapterFails;
    std::vector<std::string> saved;
  } rows[] = {
      // The worker's adapter cannot be made: the controller writes the end.
      {"a=3", true, {"a=2", "a=3#", "a=3#", "a=3:Out of memory", "b=2"}},
      {"a=2", false, {"a=2#", "a=2#", "a=2", "b=2"}},
  };
  RegisterScriptedAdapters({1});
  store->maxThreads[1] = "1";
  auto& script = AdapterScript::Instance();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.shortSave);
    script.Reset();
    store->saved.clear();
    script.failInits = row.adapterFails ? 1 : 0;
    script.failInitsOutOfMemory = true;
    store->shortSave = row.shortSave;
    store->shortSaves = 2;
    controller->StartDownload(Cases({{"a", 1}, {"b", 1}}), kBits);
    ASSERT_TRUE(PumpUntil([&] { return script.Finished() == (row.adapterFails ? 1u : 2u); }))
        << testing::PrintToString(store->saved);
    EXPECT_EQ(store->saved, row.saved);
  }
}

// Memory runs out, or a thread cannot start, as a worker is made for a case. With no worker of the
// site left to come back for it the case fails naming why (it would wait for
// ever), and the next case tries again; a case a worker of the site will
// come back for waits for it.
TEST_F(ControllerTest, ACaseNoWorkerCouldBeMadeForFailsWhenNoneComesBack) {
  const struct {
    const char* maxThreads;
    std::set<int> shortReads;
    std::size_t finished;
    std::vector<std::string> saved;
    int refusedStart = 0;  // the thread start refused (the first is a's worker's); 0 none
  } rows[] = {
      {"1", {1}, 1, {"a=3:Out of memory", "b=2"}},
      {"1", {1, 2}, 0, {"a=3:Out of memory", "b=3:Out of memory"}},
      {"2", {2}, 2, {"a=2", "b=2"}},
      // A worker's thread that cannot start: the same, named.
      {"1", {}, 1, {"a=3:could not start a thread: Resource temporarily unavailable", "b=2"}, 1},
  };
  RegisterScriptedAdapters({1});
  auto& script = AdapterScript::Instance();
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.shortReads));
    // A controller of its own each time, whose site has no worker yet.
    RenewController();
    store->maxThreads[1] = row.maxThreads;
    store->shortMaxThreadsReads = row.shortReads;
    script.Reset();
    host->updates.clear();
    std::atomic<int> starts{0};
    std::optional<testsupport::RefusedThreads> refused;
    if (row.refusedStart != 0) refused.emplace([&starts, &row] { return ++starts == row.refusedStart ? EAGAIN : 0; });
    controller->StartDownload(Cases({{"a", 1}, {"b", 1}}), kBits);
    ASSERT_TRUE(PumpUntil([&] {
      return script.Finished() == row.finished && host->UpdateCount("a") > 0 && host->UpdateCount("b") > 0 &&
             store->saved.size() == row.saved.size();
    })) << testing::PrintToString(store->saved);
    EXPECT_EQ(store->saved, row.saved);
  }
}

// The controller runs out of memory as a case's end reaches it: the report
// is not taken, and its sender hears so (it makes it again), instead of a
// report logged away while the case stays running with no worker on it.
TEST_F(ControllerTest, AReportTheControllerRanShortOnIsToldToItsSender) {
  const int32_t thread = StartHeldCase("a");
  int32_t workType = kBits;
  int32_t number = 0;
  testsupport::FailNextAllocations(1);
  try {
    controller->Report(1, thread, "a", 0, workType, "");
  } catch (...) {
    number = apt::ToComError(std::current_exception()).Number();
  }
  testsupport::FailNextAllocations(0);
  EXPECT_EQ(number, 7);  // "Out of memory"
  EXPECT_EQ(host->updates, std::vector<std::string>{"a"});
  // Made again, it is taken.
  controller->Report(1, thread, "a", 0, workType, "");
  EXPECT_EQ(host->updates, (std::vector<std::string>{"a", "a"}));
}

// The write that hands a case out meets the database server away: during a
// run it is written again once the server answers, within the run's one
// bound for it, and the case runs (a case left waiting would have no worker
// left to take it). A server away past the bound leaves the case waiting
// for a later run, never at Error, and a stop ends the wait at once.
TEST_F(ControllerTest, AHandOutThatMetItsServerAwayWaitsWithinTheRunsBound) {
  const struct {
    const char* name;
    int awaySaves;
    bool stopped;
    std::size_t finished;
    int tries;  // of the hand-out that fails; 0: between 25 and 31, one a second
  } cases[] = {
      {"back within the bound", 3, false, 2, 3},
      {"away past the bound", 1000, false, 1, 0},
      {"a stop asked for", 1000, true, 1, 1},
  };
  RegisterScriptedAdapters({1});
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (n++ > 0) {
      controller->EndWork();
      controller = std::make_shared<brivo::clsIPDownloadController>();
      controller->SetStore(store);
      controller->Init(host, base.path(), "App", base.path(), "u1", "en-US", "", "");
    }
    auto& script = AdapterScript::Instance();
    script.Reset();
    const std::string a = "a" + std::to_string(n);
    const std::string b = "b" + std::to_string(n);
    store->saved.clear();
    store->maxThreads[1] = "1";
    store->awayCase = b;
    store->awaySaves = c.awaySaves;
    const bool stopped = c.stopped;
    const db::ServerWaits run([stopped] { return stopped; });
    const auto began = clock.Now();
    controller->StartDownload(Cases({{a, 1}, {b, 1}}), kBits);
    ASSERT_TRUE(PumpUntil([&] { return script.Finished() == c.finished && host->UpdateCount(a) >= 2; }));
    const auto tries = std::count(store->saved.begin(), store->saved.end(), b + "=2!");
    if (c.tries > 0) {
      EXPECT_EQ(tries, c.tries);
    } else {
      EXPECT_GE(tries, 25);
      EXPECT_LE(tries, 31);
      EXPECT_GE(clock.Now() - began, db::ServerWait::kBound);
    }
    EXPECT_EQ(std::count(store->saved.begin(), store->saved.end(), b + "=2"), c.finished == 2 ? 1 : 0);
    EXPECT_EQ(std::count(store->saved.begin(), store->saved.end(), b + "=3+"), 0);
    if (c.finished == 2) {
      EXPECT_EQ(script.Events()[1].id, b);
    }
  }
}

// A case whose row another hand deleted before its turn is not handed out:
// it leaves the queue, and its worker takes the next case.
TEST_F(ControllerTest, ACaseWhoseRowIsGoneStopsOnlyItself) {
  RegisterScriptedAdapters({1});
  store->maxThreads[1] = "1";
  store->gone = {"g"};
  auto& script = AdapterScript::Instance();
  controller->StartDownload(Cases({{"a", 1}, {"g", 1}, {"c", 1}}), kBits);
  ASSERT_TRUE(PumpUntil([&] { return script.Finished() == 2 && host->UpdateCount("c") >= 2; }));
  std::vector<std::string> ran;
  for (const auto& e : script.Events()) ran.push_back(e.id);
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(std::count(store->saved.begin(), store->saved.end(), "g=2-"), 1);
  EXPECT_EQ(std::count(store->saved.begin(), store->saved.end(), "c=2"), 1);
}

// A case whose row another database session holds holds back only itself:
// held at its start it is not queued, held at its hand-out it leaves the
// queue and its worker takes the next case, held at its worker's save
// nothing more of it is written. Each is left as it was and told once;
// the others run.
TEST_F(ControllerTest, ACaseWhoseRowAnotherSessionHoldsStopsOnlyItself) {
  const struct {
    const char* name;
    std::set<std::string> heldRows;
    std::set<std::string> heldSaves;
    std::vector<std::string> ran;
    std::vector<std::string> saved;
  } cases[] = {
      {"held at its start", {"h"}, {}, {"a", "c"}, {"a=2", "c=2"}},
      {"held at its hand-out", {}, {"h"}, {"a", "c"}, {"a=2", "h=2~", "c=2"}},
  };
  RegisterScriptedAdapters({1});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RenewController();
    AdapterScript::Instance().Reset();
    store->maxThreads[1] = "1";
    store->heldRows = c.heldRows;
    store->heldSaves = c.heldSaves;
    auto& script = AdapterScript::Instance();
    controller->StartDownload(Cases({{"a", 1}, {"h", 1}, {"c", 1}}), kBits);
    ASSERT_TRUE(PumpUntil([&] { return script.Finished() == 2 && host->UpdateCount("c") >= 2; }));
    std::vector<std::string> ran;
    for (const auto& e : script.Events()) ran.push_back(e.id);
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(store->saved, c.saved);
    EXPECT_EQ(store->leftHeld, std::vector<std::string>{"h not started"});
    EXPECT_EQ(store->statements.front(),
              "UPDATE CaseInfo SET DownloadStatusID = 0, CreatedBy='u1' WHERE ID IN ('a','h','c')");
  }
}

TEST_F(ControllerTest, ACaseWhoseWorkersSaveMetItsRowHeldIsLeftAsItWas) {
  const int32_t thread = StartHeldCase("a");
  // The worker's own save waited the one wait for the row and left it.
  brivo::NoteRowHeld("a");
  int32_t workType = kBits;
  controller->Report(1, thread, "a", brivo::wtFailedSaveIP, workType, "");
  EXPECT_EQ(store->saved, std::vector<std::string>{"a=2"});
  EXPECT_EQ(store->leftHeld, std::vector<std::string>{"a started"});
}

// While it lives, no new thread can start: every thread asks for more stack
// than the address space holds.
class ThreadsCannotStart {
 public:
  ThreadsCannotStart() {
    pthread_getattr_default_np(&saved_);
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, std::size_t{1} << 50);
    pthread_setattr_default_np(&huge);
    pthread_attr_destroy(&huge);
  }
  ~ThreadsCannotStart() {
    pthread_setattr_default_np(&saved_);
    pthread_attr_destroy(&saved_);
  }
  ThreadsCannotStart(const ThreadsCannotStart&) = delete;
  ThreadsCannotStart& operator=(const ThreadsCannotStart&) = delete;

 private:
  pthread_attr_t saved_;
};

TEST_F(ControllerTest, AnAdapterThreadThatCannotStartFailsTheCaseAndFreesTheWorker) {
  RegisterScriptedAdapters({1});
  store->maxThreads[1] = "1";
  controller->StartDownload(Cases({{"a", 1}}), kBits);  // the worker is there; its adapter not yet
  {
    const ThreadsCannotStart noThreads;
    ASSERT_TRUE(PumpUntil([&] { return host->UpdateCount("a") == 2; }));
  }
  // The case's own text names the cause, not only the log.
  EXPECT_EQ(store->saved,
            (std::vector<std::string>{"a=2", "a=3:could not start a thread: Resource temporarily unavailable"}));
  // The worker was freed: it takes the next case.
  controller->StartDownload(Cases({{"b", 1}}), kBits);
  ASSERT_TRUE(PumpUntil([&] { return AdapterScript::Instance().Finished() == 1; }));
  EXPECT_EQ(AdapterScript::Instance().Events()[0].id, "b");
}

TEST_F(ControllerTest, AnEmptyUserIsStampedAndPausedAsNull) {
  brivo::ThreadAdapterState().g_Common->g_User->ID = "";
  store->maxThreads[1] = "0";
  controller->StartDownload(Cases({{"a", 1}}), kBits);
  controller->PauseAllDownload(nullptr);
  EXPECT_EQ(store->statements,
            (std::vector<std::string>{
                "UPDATE CaseInfo SET DownloadStatusID = 0, CreatedBy=NULL WHERE ID IN ('a')",
                "UPDATE CaseInfo SET DownloadStatusID = 1 WHERE (DownloadStatusID = 2 OR DownloadStatusID = 0) AND "
                "CreatedBy IS NULL"}));
}

TEST_F(ControllerTest, AFailedPauseAllStatementKeepsTheQueues) {
  RegisterScriptedAdapters({1});
  store->maxThreads[1] = "0";
  controller->StartDownload(Cases({{"a", 1}}), kBits);
  store->failStatements = true;
  controller->PauseAllDownload(nullptr);
  store->failStatements = false;
  // Still queued: the first worker that is allowed takes it before the new case.
  store->maxThreads[1] = "1";
  controller->StartDownload(Cases({{"b", 1}}), kBits);
  ASSERT_TRUE(PumpUntil([&] { return AdapterScript::Instance().Finished() == 1; }));
  EXPECT_EQ(AdapterScript::Instance().Events()[0].id, "a");
  EXPECT_NE(testsupport::ReadRunLog(base.path(), "BrivoServer").find("PauseAllDownload"), std::string::npos);
}

// A start whose statement failed (the server away for a moment) is told as
// not started: a later start on the same site never hands that case out.
TEST_F(ControllerTest, ACaseWhoseStartWasNotWrittenIsNeverHandedOut) {
  RegisterScriptedAdapters({1});
  store->maxThreads[1] = "1";
  store->failStatements = true;
  controller->StartDownload(Cases({{"a", 1}}), kBits);
  store->failStatements = false;
  EXPECT_EQ(AdapterScript::Instance().Started(), 0u);
  controller->StartDownload(Cases({{"b", 1}}), kBits);
  ASSERT_TRUE(PumpUntil([&] { return AdapterScript::Instance().Finished() == 1; }));
  EXPECT_FALSE(PumpUntil([&] { return AdapterScript::Instance().Started() > 1; }, 2000));
  const std::vector<AdapterEvent> events = AdapterScript::Instance().Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, "b");
}

// A stop that arrives while the controller waits for a worker being made
// (a signal just after the run began) wrote every state already: no case
// is handed out after it, neither the one the worker was made for nor the
// next, and no further worker is made.
struct PauseAtWorker {
  int worker;                       // the worker whose making the pause meets
  std::vector<std::string> saved;   // the hand-outs written
};

class PauseWhileAWorkerIsMade : public ControllerTest, public ::testing::WithParamInterface<PauseAtWorker> {};

TEST_P(PauseWhileAWorkerIsMade, HandsNothingOutAfterIt) {
  RegisterScriptedAdapters({1});
  store->maxThreads[1] = "3";
  int made = 0;
  const testsupport::ScopedClass worker("BrivoServer.clsWorkerController", [&]() -> com::ObjectRef {
    if (++made == GetParam().worker) {
      // As the signal's pause arrives: posted to the host's thread, which
      // serves it inside its wait for this worker.
      std::atomic<bool> ran{false};
      apartment.apartment().Post([&] {
        controller->PauseAllDownload(nullptr, false);
        ran = true;
      });
      while (!ran) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::make_shared<brivo::clsWorkerController>();
  });
  controller->StartDownload(Cases({{"a", 1}, {"b", 1}, {"c", 1}}), kBits);
  PumpUntil([] { return false; }, 50);
  EXPECT_EQ(store->saved, GetParam().saved);
  EXPECT_EQ(made, GetParam().worker);
  ASSERT_EQ(store->statements.size(), 2u);
  EXPECT_NE(store->statements[1].find("SET DownloadStatusID = 1"), std::string::npos) << store->statements[1];
}

INSTANTIATE_TEST_SUITE_P(Workers, PauseWhileAWorkerIsMade,
                         ::testing::Values(PauseAtWorker{1, {}}, PauseAtWorker{2, {"a=2"}}));

TEST_F(ControllerTest, StatusStatementsAreCutAfterThirtyThousandCharacters) {
  auto dic = com::Dictionary::Create();
  for (int i = 0; i < 2000; ++i)
    dic->Add(com::Variant("{00000000-0000-0000-0000-" + std::to_string(100000000000 + i) + "}"), com::Variant(1));
  dic->Add(com::Variant("it's"), com::Variant(1));  // reaches the SQL only as a literal
  controller->PauseDownload(dic);
  ASSERT_GE(store->statements.size(), 2u);
  const std::string head = "UPDATE CaseInfo SET DownloadStatusID = 1 WHERE ID IN (";
  std::string ids;
  for (std::size_t i = 0; i < store->statements.size(); ++i) {
    const std::string& sql = store->statements[i];
    ASSERT_EQ(sql.rfind(head, 0), 0u);
    ASSERT_EQ(sql.back(), ')');
    if (i + 1 < store->statements.size()) {
      EXPECT_GT(sql.size(), 30000u);
    }
    EXPECT_LT(sql.size(), 30000u + 60u);
    ids += sql.substr(head.size(), sql.size() - head.size() - 1) + ",";
  }
  EXPECT_EQ(std::count(ids.begin(), ids.end(), ','), 2001);
  EXPECT_NE(ids.find(",'it''s',"), std::string::npos);
  store->statements.clear();
  controller->PauseDownload(com::Dictionary::Create());
  controller->StartDownload(nullptr, kBits);
  EXPECT_TRUE(store->statements.empty());
}

TEST(ServerProgIdTest, MapsEverySupportedSite) {
  const std::pair<int32_t, std::string> table[] = {
      {1, "BrivoServer.clsSIPOServer"},     {2, "BrivoServer.clsPSSServer"},
      {5, "BrivoServer.clsCNIPRServer"},    {6, "BrivoServer.clsCNIPRV1Server"},
      {7, "BrivoServer.clsCPRSServer"},     {10, "BrivoServer.clsEPOServer"},
      {11, "BrivoServer.clsEPO_OPSServer"}, {20, "BrivoServer.clsWIPOServer"},
      {30, "BrivoServer.clsUS_PATFTServer"}, {31, "BrivoServer.clsUS_APPFTServer"},
      {40, "BrivoServer.clsCA_CPDServer"},  {50, "BrivoServer.clsDE_DPMAServer"},
      {51, "BrivoServer.clsDE_DEPAServer"}, {60, "BrivoServer.clsJP_IPDLServer"},
      {70, "BrivoServer.clsKR_POServer"},   {80, "BrivoServer.clsAU_POServer"},
      {110, "BrivoServer.clsIN_POServer"},  {200, "BrivoServer.clsTW_POServer"},
      {201, "BrivoServer.clsTW_POENServer"}, {210, "BrivoServer.clsHK_POServer"},
      {240, "BrivoServer.clsPatentLensServer"}, {250, "BrivoServer.clsGoogleServer"},
      {251, "BrivoServer.clsSooPATServer"}, {252, "BrivoServer.clsInnoJoyServer"},
      {90, ""}, {100, ""}, {0, ""}, {-100, ""},
  };
  for (const auto& [site, progId] : table) EXPECT_EQ(brivo::modCommon::GetServerProgID(site), progId) << site;
}

}  // namespace
}  // namespace controllertest

namespace controllertest {
namespace {

TEST_F(ControllerTest, ProxyAndLanguageChangesReachTheAdapterBeforeItsNextCase) {
  RegisterScriptedAdapters({1});
  store->maxThreads[1] = "1";
  auto& script = AdapterScript::Instance();
  controller->SetProxy("h1", "1");  // before any worker: only stored
  controller->StartDownload(Cases({{"a", 1}}), kBits);
  ASSERT_TRUE(PumpUntil([&] { return script.Finished() == 1 && host->UpdateCount("a") == 2; }));
  controller->SetProxy("h2", "2");
  controller->SetProxy("h3", "3");
  controller->SetProxy("h3", "3");
  controller->ChangeLanguage("en-US");  // the current one: nothing
  controller->ChangeLanguage("zh-CN");
  controller->StartDownload(Cases({{"b", 1}}), kBits);
  ASSERT_TRUE(PumpUntil([&] { return script.Finished() == 2; }));
  EXPECT_EQ(script.Calls(), (std::vector<std::string>{"Init en-US h1:1", "SetProxy h3:3", "ChangeLanguage zh-CN"}));
}

}  // namespace
}  // namespace controllertest
