// brivo download run in-process, as benchmarks and tests do, with a test
// adapter registered under a real site's ProgID: a finished case with its
// files, and Ctrl-C, SIGTERM or a reader that went away pausing the run.
// The process keeps its signal handlers.

#include <optional>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>
#include <utility>

#include "bll/enums.h"
#include "engine/controller/server_prog_id.h"
#include "engine/controller/site_server.h"
#include "engine/timers/fire_once_timers.h"
#include "host/base_directory.h"
#include "host/commands.h"
#include "host/options.h"
#include "host/site_items.h"
#include "host/work_items.h"
#include "platform/apartment/thread_id.h"
#include "platform/com/class_registry.h"
#include "platform/com/error.h"
#include "platform/db/connection.h"
#include "platform/http/errors.h"
#include "platform/http/request.h"
#include "platform/http/transfer_control.h"
#include "tests/host/base_sql.h"
#include "tests/host/program_run.h"
#include "tests/support/scoped_class.h"
#include "tests/support/scoped_signal.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/stub_site_server.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int32_t kSite = 20;

// What the test adapter does with its case: finish it, press Ctrl-C, send
// SIGTERM, close the output (the reader of a pipe went away), close the
// terminal (a hangup, told twice, whose output fails from then on), or press
// Ctrl-C and then wait for a site that never answers, or press Ctrl-C twice
// while its case is being downloaded. Or press Ctrl-C at one step of its
// case: as it is made, as it is given the case, once its request was
// cancelled and its end reported (the signal's cancel and its pause taken
// apart, the pause last), while it saves the case finished, or once it
// saved it.
enum class Act {
  kFinish,
  kInterrupt,
  kTerminate,
  kCloseOutput,
  kHangUp,
  kInterruptHung,
  kInterruptTwice,
  kInterruptAtInit,
  kInterruptAtBeginWork,
  kHungEndedBeforeThePause,
  kInterruptWhileSaving,
  kInterruptAfterSaving,
};
Act g_act = Act::kFinish;
// The signal the kInterrupt acts send: Ctrl-C, or Ctrl-\ (SIGQUIT).
int g_signal = SIGINT;
std::atomic<bool> g_outputClosed{false};
std::string g_hungUrl;                // the page that never comes
std::atomic<int32_t> g_hungError{0};  // what its request raised

// An output whose writes fail once g_outputClosed is set, as a pipe's do
// when nobody reads it any more.
class ClosingBuf : public std::stringbuf {
 protected:
  int overflow(int c) override { return g_outputClosed ? traits_type::eof() : std::stringbuf::overflow(c); }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    return g_outputClosed ? 0 : std::stringbuf::xsputn(s, n);
  }
};

// Stands in for a site adapter: one progress report, then it finishes the
// case the way a real one does (state 8 and a file in the case folder) or
// interrupts the run and leaves the case to the pause.
class TestAdapter : public testsupport::StubSiteServer {
 public:
  std::string TypeName() const override { return "clsTestServer"; }
  int32_t Init(apt::Proxy controller, const std::string& base, const std::string&, const std::string&,
               const std::string&, const std::string&, const std::string&, const std::string&) override {
    controller_ = std::move(controller);
    base_ = base;
    if (g_act == Act::kInterruptAtInit) std::raise(g_signal);
    return apt::CurrentThreadId();
  }
  void BeginWork(int32_t site, const std::string& id, int32_t workType, apt::Proxy) override {
    site_ = site;
    id_ = id;
    workType_ = workType;
    if (g_act == Act::kInterruptAtBeginWork) std::raise(g_signal);
    brivo::FireOnceTimers::AddTimer(shared_from_this(), 1);
  }
  void DoWork() override {
    if (g_act == Act::kInterruptAtInit || g_act == Act::kInterruptAtBeginWork) {
      ReportUntilPaused();
      return;
    }
    Report(0, brivo::wtReportStatus, "Basic information");
    if (g_act == Act::kFinish || g_act == Act::kInterruptWhileSaving || g_act == Act::kInterruptAfterSaving) {
      const std::string folder = base_ + "/Cases/" + id_ + "/Download";
      std::filesystem::create_directories(folder);
      std::ofstream(folder + "/Page.htm") << "<html></html>";
      if (g_act == Act::kInterruptWhileSaving) std::raise(g_signal);
      hosttest::ExecInBase(base_, "UPDATE CaseInfo SET DownloadStatusID = '8' WHERE ID = '" + id_ + "'");
      if (g_act == Act::kInterruptAfterSaving) std::raise(g_signal);
      try {
        Report(workType_ & brivo::wtGetOneIPAll, workType_, "");
      } catch (const com::ComError&) {
        if (g_act == Act::kFinish) throw;  // no signal stopped the run: its worker takes the report
      }
      return;
    }
    if (g_act == Act::kInterruptTwice) {
      std::raise(SIGINT);
      std::raise(SIGINT);
      std::this_thread::sleep_for(std::chrono::seconds(30));  // the process ends before
      return;
    }
    if (g_act == Act::kInterruptHung || g_act == Act::kHungEndedBeforeThePause) {
      // The signal's first step, which cancels the requests, comes before
      // its pause reaches the engine: here, apart from it.
      if (g_act == Act::kInterruptHung) std::raise(g_signal);
      if (g_act == Act::kHungEndedBeforeThePause) http::CancelTransfers();
      http::Request request;
      request.SetTimeouts(0, 60000, 60000, 600000);
      try {
        request.Open("GET", g_hungUrl);
        request.Send();
      } catch (const com::ComError& e) {
        g_hungError = e.Number();
      }
      // A case whose request the stopping run cancelled ends paused, saved
      // before its final report as every adapter saves its case's end: the
      // report may reach the engine before the pause does.
      hosttest::ExecInBase(base_, "UPDATE CaseInfo SET DownloadStatusID = '1' WHERE ID = '" + id_ + "'");
      try {
        Report(0, workType_, "");
      } catch (const com::ComError&) {
      }
      if (g_act == Act::kHungEndedBeforeThePause) std::raise(g_signal);
      return;
    }
    // The signal or the lost output, then status reports until the pause
    // answers or the worker is gone, as a real adapter between two steps.
    if (g_act == Act::kInterrupt) std::raise(g_signal);
    if (g_act == Act::kTerminate) std::raise(SIGTERM);
    if (g_act == Act::kCloseOutput) g_outputClosed = true;
    if (g_act == Act::kHangUp) {
      std::raise(SIGHUP);
      g_outputClosed = true;
      std::raise(SIGHUP);
    }
    ReportUntilPaused();
  }

 private:
  void ReportUntilPaused() {
    try {
      for (int i = 0; i < 2000 && Report(0, brivo::wtReportStatus, "Legal status") == brivo::wtReportStatus; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      Report(0, workType_, "");
    } catch (const com::ComError&) {  // the paused run released the worker
    }
  }
  int32_t Report(int32_t ret, int32_t workType, const std::string& status) {
    controller_.Call<brivo::clsReportTarget>(
        [&](brivo::clsReportTarget& t) { t.Report(site_, id_, ret, workType, status); });
    return workType;
  }
  apt::Proxy controller_;
  std::string base_;
  int32_t site_ = 0;
  std::string id_;
  int32_t workType_ = 0;
};

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

class DownloadInProcess : public ::testing::Test {
 protected:
  // The site's real class comes back after each test.
  std::optional<testsupport::ScopedClass> testClass;
  std::optional<testsupport::ScopedSignal> quitAsAtATerminal;
  void SetUp() override {
    g_signal = SIGINT;
    // Ctrl-\ at its default, as at a terminal (a test run in the background
    // of a script would start with it ignored).
    quitAsAtATerminal.emplace(SIGQUIT, SIG_DFL);
    testClass.emplace(brivo::modCommon::GetServerProgID(kSite), [] { return std::make_shared<TestAdapter>(); });
    brivo::host::InitBaseDirectory(base);
    const Outcome added = Brivo({"case", "add", "--base", base, "--site", std::to_string(kSite), "--pub", "WO2010123456"});
    ASSERT_EQ(added.code, 0) << added.err;
    id = added.out.substr(0, added.out.find('\n'));
  }
  void Exec(const std::string& sql) const { hosttest::ExecInBase(base, sql); }
  static Outcome Brivo(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = brivo::host::RunBrivo(args, out, err);
    return {code, out.str(), err.str()};
  }
  static void (*CurrentHandler(int signal))(int) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return now.sa_handler;
  }
  static void (*CurrentSigint())(int) { return CurrentHandler(SIGINT); }

  testsupport::TempDir work;
  std::string base = work / "base";
  std::string id;
};

TEST_F(DownloadInProcess, FinishedCaseWithItsFiles) {
  g_act = Act::kFinish;
  const auto before = CurrentSigint();
  const Outcome o = Brivo({"download", "--base", base, "--items", "basic", id});
  EXPECT_EQ(o.code, 0) << o.out << o.err;
  EXPECT_NE(o.out.find(id + ": Basic information"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find(id + "  site 20  Finished"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("file: Download/Page.htm"), std::string::npos) << o.out;
  EXPECT_EQ(CurrentSigint(), before);

  // Finished cases are not taken again by --all.
  const Outcome again = Brivo({"download", "--base", base, "--all"});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_NE(again.out.find("No cases to download."), std::string::npos) << again.out;
}

TEST_F(DownloadInProcess, SignalsAndALostReaderPauseTheRun) {
  const struct {
    Act act;
    int signal;  // of kInterrupt
    int code;
    const char* out;  // in the output while it could still be written
    const char* err;
  } cases[] = {
      {Act::kInterrupt, SIGINT, 130, "Interrupted: pausing every case", ""},
      {Act::kInterrupt, SIGQUIT, 131, "Interrupted: pausing every case", ""},
      {Act::kTerminate, SIGINT, 143, "Interrupted: pausing every case", ""},
      {Act::kCloseOutput, SIGINT, 1, "Downloading 1 case", "cannot write to standard output"},
      {Act::kHangUp, SIGINT, 129, "Downloading 1 case", ""},
  };
  for (const auto& c : cases) {
    g_act = c.act;
    g_signal = c.signal;
    g_outputClosed = false;
    const auto beforeInt = CurrentHandler(SIGINT);
    const auto beforeTerm = CurrentHandler(SIGTERM);
    const auto beforeHup = CurrentHandler(SIGHUP);
    const auto beforeQuit = CurrentHandler(SIGQUIT);
    ClosingBuf buffer;
    std::ostream out(&buffer);
    std::ostringstream err;
    const int code = brivo::host::RunBrivo({"download", "--base", base, "--site", std::to_string(kSite)}, out, err);
    g_outputClosed = false;
    EXPECT_EQ(code, c.code) << buffer.str() << err.str();
    EXPECT_NE(buffer.str().find(c.out), std::string::npos) << buffer.str();
    EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
    EXPECT_EQ(CurrentHandler(SIGINT), beforeInt);
    EXPECT_EQ(CurrentHandler(SIGTERM), beforeTerm);
    EXPECT_EQ(CurrentHandler(SIGHUP), beforeHup);
    EXPECT_EQ(CurrentHandler(SIGQUIT), beforeQuit);
    // The case is paused, not left downloading, and is taken again next time.
    const Outcome listed = Brivo({"cases", "--base", base});
    EXPECT_NE(listed.out.find("Paused"), std::string::npos) << listed.out;
  }
}

// Ctrl-C while a site hangs: the request is cancelled at once instead of
// holding the end of the run until the workers' wait gives up.
TEST_F(DownloadInProcess, InterruptCancelsARequestThatHangs) {
  testsupport::FixtureServer site;
  auto gate = std::make_shared<testsupport::Gate>();
  site.On({.path = "/hang"}, testsupport::Reply::Ok("late").WaitFor(gate));
  g_hungUrl = site.Url("/hang");
  g_hungError = 0;
  g_act = Act::kInterruptHung;
  const Outcome o = Brivo({"download", "--base", base, "--site", std::to_string(kSite)});
  gate->Open();
  EXPECT_EQ(o.code, 130) << o.out << o.err;
  EXPECT_EQ(g_hungError, http::HResultFromWinHttp(http::kErrOperationCancelled));
  EXPECT_EQ(o.out.find("did not answer in time"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find(id + "  site 20  Paused"), std::string::npos) << o.out;
  EXPECT_TRUE(!http::TransfersCancelled()) << "the next run's requests go out again";
}

// Ctrl-C or Ctrl-\ at each step of a case's run: as its adapter is made, as the
// adapter is given the case, while its request hangs, once the case's end
// was reported before the pause reached the run, while its end is saved and
// once it was saved. The case is as its adapter left it, or paused: never
// "Downloading" with no run behind it.
TEST_F(DownloadInProcess, ASignalAtEachStepOfACaseLeavesItPausedOrDone) {
  testsupport::FixtureServer site;
  auto gate = std::make_shared<testsupport::Gate>();
  struct Opening {
    std::shared_ptr<testsupport::Gate> gate;
    ~Opening() { gate->Open(); }
  } opening{gate};
  site.On({.path = "/hang"}, testsupport::Reply::Ok("late").WaitFor(gate));
  g_hungUrl = site.Url("/hang");
  const struct {
    const char* step;
    Act act;
    const char* state;
  } cases[] = {
      {"its adapter being made", Act::kInterruptAtInit, "Paused"},
      {"its adapter given the case", Act::kInterruptAtBeginWork, "Paused"},
      {"its request hanging", Act::kInterruptHung, "Paused"},
      {"its end reported before the pause", Act::kHungEndedBeforeThePause, "Paused"},
      {"its end being saved", Act::kInterruptWhileSaving, "Finished"},
      {"its end saved, not yet reported", Act::kInterruptAfterSaving, "Finished"},
  };
  for (const int signal : {SIGINT, SIGQUIT}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.step) + (signal == SIGQUIT ? ", Ctrl-\\" : ", Ctrl-C"));
      Exec("UPDATE CaseInfo SET DownloadStatusID = '0'");
      g_act = c.act;
      g_signal = signal;
      const Outcome o = Brivo({"download", "--base", base, "--site", std::to_string(kSite)});
      EXPECT_EQ(o.code, 128 + signal) << o.out << o.err;
      const std::size_t summary = o.out.find("Summary:");
      ASSERT_NE(summary, std::string::npos) << o.out;
      EXPECT_NE(o.out.find(id + "  site 20  " + c.state, summary), std::string::npos) << o.out;
      EXPECT_EQ(o.out.find("Downloading", summary), std::string::npos) << o.out;
      EXPECT_TRUE(!http::TransfersCancelled()) << "the next run's requests go out again";
    }
  }
}

// A second Ctrl-C ends the process at once, but not before the case being
// downloaded is paused: no case is left "Downloading" with no run behind it.
TEST_F(DownloadInProcess, SecondCtrlCStillPausesTheRunningCase) {
  GTEST_FLAG_SET(death_test_style, "fast");
  g_act = Act::kInterruptTwice;
  EXPECT_EXIT(Brivo({"download", "--base", base, id}), ::testing::ExitedWithCode(130), "");
  const Outcome listed = Brivo({"cases", "--base", base});
  EXPECT_NE(listed.out.find("Paused"), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find("Downloading"), std::string::npos) << listed.out;
}

}  // namespace

namespace {

// A site without a row or without download threads would leave its cases
// waiting for ever: the run refuses to start.
TEST_F(DownloadInProcess, RefusesSitesThatCannotRun) {
  const struct {
    const char* change;
    const char* message;
  } cases[] = {
      {"UPDATE Site SET MaxThreads = '0' WHERE ID = 20", "site 20 allows no download threads"},
      {"DELETE FROM Site WHERE ID = 20", "no site with number 20"},
  };
  for (const auto& c : cases) {
    Exec(c.change);
    const Outcome o = Brivo({"download", "--base", base, id});
    EXPECT_EQ(o.code, 1) << c.message;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
  }
}

// A case whose state the controller cannot write is never handed out; the
// run gives up once nothing moves instead of waiting for ever.
TEST_F(DownloadInProcess, GivesUpWhenTheEngineCannotStartACase) {
  Exec("CREATE TRIGGER refuse BEFORE UPDATE OF DownloadStatusID ON CaseInfo "
       "WHEN NEW.DownloadStatusID IN ('2', '3') BEGIN SELECT RAISE(ABORT, 'refused'); END");
  testsupport::FastClock fast;
  testsupport::ScopedClock scoped{fast};
  const Outcome o = Brivo({"download", "--base", base, id});
  EXPECT_EQ(o.code, 1) << o.out << o.err;
  EXPECT_NE(o.out.find("The engine did not start: " + id), std::string::npos) << o.out;
  // Ending the run pauses what was still queued.
  EXPECT_NE(o.out.find(id + "  site 20  Paused"), std::string::npos) << o.out;
}

}  // namespace

namespace {

// Items that give a case's site nothing to do (the coded XML only CNIPRV1
// offers, an item the site's row does not offer) are refused before any
// case is handed out, naming what the site offers; a selection with one
// item the site does is taken. Sites 1 (SIPO) and 30 (US PATFT) run their
// real adapters' rows.
TEST(DownloadItems, ASelectionThatGivesASiteNothingToDoIsRefused) {
  const struct {
    int32_t site;
    const char* items;
    const char* refusal;  // nullptr: taken
  } cases[] = {
      {1, "xml", "site 1 offers none of the items asked for (xml); it offers basic, legal, doc, front, picture"},
      {30, "xml", "site 30 offers none of the items asked for (xml); it offers basic, family, citations, doc, "
                  "front, picture"},
      {1, "family,citations", "site 1 offers none of the items asked for (family, citations)"},
      {30, "legal", "site 30 offers none of the items asked for (legal)"},
      {1, "doc,xml", nullptr},
      {30, "basic", nullptr},
      {6, "xml", nullptr},
      {1, "basic,legal,family,citations,doc,front,picture", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.site) + " " + c.items);
    const std::vector<brivo::host::Selected> selected = {{"{C}", c.site, {}}};
    const int32_t items = brivo::host::ParseWorkItems(c.items);
    if (!c.refusal) {
      EXPECT_NO_THROW(brivo::host::CheckItemsForSites(selected, items));
      continue;
    }
    try {
      brivo::host::CheckItemsForSites(selected, items);
      ADD_FAILURE() << "taken";
    } catch (const brivo::host::UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
    }
  }
}

// The whole command: the run is refused before any case is handed out, so
// the case keeps its state and number, and a later run can still take it.
TEST_F(DownloadInProcess, CodedXmlOnASiteWithoutItIsRefusedBeforeTheRun) {
  const Outcome added = Brivo({"case", "add", "--base", base, "--site", "1", "--app", "2010101234567"});
  ASSERT_EQ(added.code, 0) << added.err;
  const std::string sipo = added.out.substr(0, added.out.find('\n'));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"download", "--base", base, "--items", "xml", "--all"},
        std::vector<std::string>{"download", "--base", base, "--items", "xml", sipo}}) {
    const Outcome o = Brivo(args);
    EXPECT_EQ(o.code, 2) << o.out << o.err;
    EXPECT_NE(o.err.find("site 1 offers none of the items asked for (xml)"), std::string::npos) << o.err;
    EXPECT_EQ(o.out.find("Downloading"), std::string::npos) << o.out;
  }
  const Outcome listed = Brivo({"cases", "--base", base});
  EXPECT_NE(listed.out.find(sipo), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find("Finished"), std::string::npos) << listed.out;
}

}  // namespace

namespace {

// An output that runs a step of the test as the run says it hands its cases
// to the engine, before it does.
class StartHookBuf : public std::stringbuf {
 public:
  explicit StartHookBuf(std::function<void()> hook) : hook_(std::move(hook)) {}

 protected:
  int sync() override {
    if (hook_ && str().find("Downloading 1 case") != std::string::npos) std::exchange(hook_, nullptr)();
    return std::stringbuf::sync();
  }

 private:
  std::function<void()> hook_;
};

// Another process's write on the database (a SQLite write lock), taken as
// the run hands out its cases: a paused case whose start could not be
// written was not started by this run, whatever state an earlier run left;
// the run says so and fails. A lock let go within the database's busy
// time-out is waited for, and the case is downloaded.
TEST_F(DownloadInProcess, ACaseWhoseStartCouldNotBeWrittenIsNotReportedAsThisRunsResult) {
  g_act = Act::kFinish;
  const std::string paused = "UPDATE CaseInfo SET DownloadStatusID = '1' WHERE ID = '" + id + "'";
  const auto holder = std::make_shared<db::Connection>();
  holder->Open("Provider=SQLite;Data Source=" + base + "/Data/Brivo.db");
  {
    // Let go while the run waits for it, well within the default time-out.
    Exec(paused);
    std::thread release;
    StartHookBuf buffer([&] {
      holder->Execute("BEGIN IMMEDIATE");
      release = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        holder->Execute("COMMIT");
      });
    });
    std::ostream out(&buffer);
    std::ostringstream err;
    const int code = brivo::host::RunBrivo({"download", "--base", base, "--items", "basic", id}, out, err);
    if (release.joinable()) release.join();
    EXPECT_EQ(code, 0) << buffer.str() << err.str();
    EXPECT_NE(buffer.str().find(id + "  site 20  Finished"), std::string::npos) << buffer.str();
  }
  {
    // Held beyond the time-out, made short here.
    Exec(paused);
    hosttest::AddDatabaseParameters(base, {{"ConnectionTimeout", "1"}});
    StartHookBuf buffer([&] { holder->Execute("BEGIN IMMEDIATE"); });
    std::ostream out(&buffer);
    std::ostringstream err;
    const int code = brivo::host::RunBrivo({"download", "--base", base, "--items", "basic", id}, out, err);
    holder->Execute("COMMIT");
    EXPECT_EQ(code, 1) << buffer.str() << err.str();
    EXPECT_NE(buffer.str().find("The engine did not start: " + id), std::string::npos) << buffer.str();
    // Named by the file that held it, with the way forward.
    EXPECT_NE(buffer.str().find(base + "/Data/Brivo.db is busy"), std::string::npos) << buffer.str();
    EXPECT_NE(buffer.str().find(id + "  site 20  Not started"), std::string::npos) << buffer.str();
    EXPECT_EQ(buffer.str().find("Paused"), std::string::npos) << buffer.str();
    EXPECT_EQ(hosttest::ValueInBase(base, "SELECT DownloadStatusID FROM CaseInfo WHERE ID = '" + id + "'"), "1");
  }
  holder->Close();
}

}  // namespace

namespace {

// A proxy the requests would refuse is refused by the same check before the
// run: no case is written Error for it.
TEST_F(DownloadInProcess, AProxyTheRequestsRefuseTouchesNoCase) {
  g_act = Act::kFinish;
  const std::string state = "SELECT DownloadStatusID || '|' || COALESCE(ErrInfo, '') FROM CaseInfo WHERE ID = '" + id + "'";
  const std::string before = hosttest::ValueInBase(base, state);
  for (const char* proxy :
       {"a b:80", "user@h:80", "h/x:80", "::1:29999", "h:80:80", "[::1:80", "h\\x:80", "h\xC3\xA9:80"}) {
    SCOPED_TRACE(proxy);
    const Outcome o = Brivo({"download", "--base", base, "--proxy", proxy, id});
    EXPECT_EQ(o.code, 2) << o.out << o.err;
    EXPECT_NE(o.err.find("option --proxy needs HOST:PORT"), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(hosttest::ValueInBase(base, state), before);
  }
}

}  // namespace
