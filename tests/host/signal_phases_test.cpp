// A signal from outside (Ctrl-C, Ctrl-\, SIGTERM, a closed terminal) ends brivo
// with 128 + its number in every phase of a command, never by the signal
// itself: as a command starts, as a download starts and while it chooses
// its cases (nothing started, nothing written), and after its last case,
// before the summary, which it still prints. A second signal while the
// first one's pause is being written ends the run with the first one's
// code. Each signal is sent to the built program while it waits at the
// named point of its phase.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/base_directory.h"
#include "tests/host/base_sql.h"
#include "tests/host/program_run.h"
#include "tests/support/fixture_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scoped_signal.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace {

std::string Fixture(const std::string& relative) {
  return testsupport::ReadFileBytes(testsupport::FixturePath("sites/" + relative));
}

using testsupport::WaitUntil;

class SignalPhases : public ::testing::Test {
 protected:
  void SetUp() override {
    brivo::host::InitBaseDirectory(base);
    for (const char* setting : {"USAppFTServer", "USImageServer"}) {
      hosttest::ExecInBase(base, "UPDATE SystemConfig SET Value = '" + server.Url("") + "' WHERE NameE = '" +
                                     setting + "'");
    }
    server.On({.path = "/.aiw"}, testsupport::Reply::Ok(Fixture("us_appft/viewer.html")));
    const hosttest::ProgramResult add =
        hosttest::RunProgram(scratch.path(), {"case", "add", "--base", base, "--site", "31", "--pub", "20100054321"});
    ASSERT_EQ(add.exitCode, 0) << add.err;
  }
  // Runs args with the program waiting at point, where it gets signal.
  hosttest::ProgramResult SignalAt(const std::vector<std::string>& args, const std::string& point, int signal) {
    const std::string marker = work / ("paused-" + point);
    std::filesystem::remove(marker);  // left by an earlier row at the same point
    std::unique_ptr<hosttest::StartedProgram> run;
    {
      const testsupport::ScopedEnv pause("BRIVO_PAUSE_AT", point + ":" + marker);
      run = std::make_unique<hosttest::StartedProgram>(scratch.path(), args);
    }
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(marker); })) << point;
    ::kill(run->pid(), signal);
    return run->Wait();
  }
  std::string State() const { return hosttest::ValueInBase(base, "SELECT DownloadStatusID FROM CaseInfo"); }

  // The programs start with Ctrl-\ at its default, as at a terminal (a
  // test run in the background of a script would have them ignore it).
  const testsupport::ScopedSignal quitAsAtATerminal{SIGQUIT, SIG_DFL};
  testsupport::TempDir work;
  testsupport::TempDir scratch;
  const std::string base = work / "base";
  testsupport::FixtureServer server;
};

TEST_F(SignalPhases, EachPhaseEndsWithTheSignalsCode) {
  server.On({.path = "/netacgi/nph-Parser"}, testsupport::Reply::Ok(Fixture("us_appft/case.html")));
  const std::vector<std::string> download = {"download", "--base", base, "--all", "--items", "basic"};
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* point;
    int signal;
    int code;
    // What the case is at afterwards, and whether the run printed its summary.
    const char* state;
    bool summary;
  } cases[] = {
      {"listing the cases, as the command starts", {"cases", "--base", base}, "command", SIGHUP, 129, "0", false},
      {"a download as it starts", download, "download-start", SIGTERM, 143, "0", false},
      {"a download choosing its cases", download, "download-choosing", SIGINT, 130, "0", false},
      {"a download after its last case", download, "download-ended", SIGTERM, 143, "8", true},
      {"a download choosing its cases, Ctrl-\\", download, "download-choosing", SIGQUIT, 131, "0", false},
      {"a download after its last case, Ctrl-\\", download, "download-ended", SIGQUIT, 131, "8", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hosttest::ExecInBase(base, "UPDATE CaseInfo SET DownloadStatusID = '0'");
    const hosttest::ProgramResult result = SignalAt(c.args, c.point, c.signal);
    EXPECT_EQ(result.exitCode, c.code) << result.out << result.err;
    EXPECT_EQ(State(), c.state) << result.out << result.err;
    EXPECT_EQ(result.out.find("Summary:") != std::string::npos, c.summary) << result.out;
  }
}

// SIGTERM while the case's page is on its way, then Ctrl-C while the run
// pauses its cases: the run ends as SIGTERM asked, its case paused.
TEST_F(SignalPhases, ASecondSignalDuringThePauseEndsWithTheFirstOnesCode) {
  auto held = std::make_shared<testsupport::Gate>();
  server.On({.path = "/netacgi/nph-Parser"}, testsupport::Reply::Ok(Fixture("us_appft/case.html")).WaitFor(held));
  struct Opening {
    std::shared_ptr<testsupport::Gate> gate;
    ~Opening() { gate->Open(); }
  } opening{held};
  const std::string marker = work / "pausing";
  const testsupport::ScopedEnv pause("BRIVO_PAUSE_AT", "run-pausing:" + marker);
  hosttest::StartedProgram run(scratch.path(), {"download", "--base", base, "--all", "--items", "basic"});
  ASSERT_TRUE(WaitUntil([&] { return !server.Requests().empty(); }));
  ::kill(run.pid(), SIGTERM);
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(marker); }));
  ::kill(run.pid(), SIGINT);
  const hosttest::ProgramResult result = run.Wait();
  EXPECT_EQ(result.exitCode, 143) << result.out << result.err;
  EXPECT_EQ(State(), "1") << result.out << result.err;
}

// A signal just after "Downloading 2 cases...": its pause arrives while
// the engine makes the first worker. No case is set Downloading after it,
// and the summary tells the states the rows hold.
TEST_F(SignalPhases, ASignalAsTheCasesAreHandedOutLeavesEveryCasePaused) {
  const hosttest::ProgramResult second =
      hosttest::RunProgram(scratch.path(), {"case", "add", "--base", base, "--site", "31", "--pub", "20100054322"});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  server.On({.path = "/netacgi/nph-Parser"}, testsupport::Reply::Ok(Fixture("us_appft/case.html")));
  const hosttest::ProgramResult result =
      SignalAt({"download", "--base", base, "--all", "--items", "basic"}, "download-handing-out", SIGTERM);
  EXPECT_EQ(result.exitCode, 143) << result.out << result.err;
  EXPECT_EQ(hosttest::ValueInBase(base, "SELECT GROUP_CONCAT(DownloadStatusID) FROM CaseInfo"), "1,1")
      << result.out << result.err;
  const std::size_t summary = result.out.find("Summary:");
  ASSERT_NE(summary, std::string::npos) << result.out;
  const std::string told = result.out.substr(summary);
  EXPECT_EQ(told.find("Downloading"), std::string::npos) << told;
  EXPECT_NE(told.find("Paused"), told.rfind("Paused")) << told;
}

// A signal while list sets up its walk, after it made the query the walk
// would link its cases to: the run ends with the signal's code, and the
// query, linked to no case, is not kept.
TEST_F(SignalPhases, ASignalWhileListSetsUpKeepsNoQuery) {
  server.On({.path = "/results"}, testsupport::Reply::Ok("<html><body></body></html>"));
  const hosttest::ProgramResult result = SignalAt(
      {"list", "--base", base, "--site", "20", "--query", "walked", "--url", server.Url("/results")},
      "list-setting-up", SIGINT);
  EXPECT_EQ(result.exitCode, 130) << result.out << result.err;
  EXPECT_NE(result.out.find("Interrupted before any case was stored."), std::string::npos) << result.out;
  EXPECT_EQ(hosttest::ValueInBase(base, "SELECT COUNT(*) FROM Query WHERE Name = 'walked'"), "0");
}

// A caller that runs the command in its own process (which a signal does
// not end): a signal while the download chooses its cases ends the command
// with its code before any case started.
TEST_F(SignalPhases, InAProcessThatGoesOnTheDownloadStartsNoCase) {
  const std::string marker = work / "choosing";
  const testsupport::ScopedEnv pause("BRIVO_PAUSE_AT", "download-choosing:" + marker);
  hosttest::Outcome outcome;
  std::thread command([&] { outcome = hosttest::RunInProcess({"download", "--base", base, "--all"}); });
  const bool paused = WaitUntil([&] { return std::filesystem::exists(marker); });
  if (paused) std::raise(SIGTERM);
  command.join();
  ASSERT_TRUE(paused);
  EXPECT_EQ(outcome.code, 143) << outcome.out << outcome.err;
  EXPECT_NE(outcome.out.find("Interrupted before any case was started."), std::string::npos) << outcome.out;
  EXPECT_EQ(State(), "0");
}

// Ctrl-C or Ctrl-\ while a page of the document is on its way: the item
// was interrupted, not failed. The row keeps the document's state and error
// text as they were, the case is paused, and the next run fetches it.
TEST_F(SignalPhases, ADocumentInterruptedMidTransferIsNoFailedOne) {
  server.On({.path = "/netacgi/nph-Parser"}, testsupport::Reply::Ok(Fixture("us_appft/case.html")));
  server.On({.path = "/.aiw"}, testsupport::Reply::Ok(Fixture("us_appft/viewer.html")));
  const std::string pages = "/fdd/21/2010/43/005/";
  server.On({.path = pages + "2.pdf"}, testsupport::Reply::Ok(Fixture("us_patft/page.pdf"), "application/pdf"));
  const std::string row =
      "SELECT DownloadStatusID || '|' || IFNULL(DocStatusID, '') || '|' || IFNULL(ErrInfo, '') FROM CaseInfo";
  for (const int signal : {SIGINT, SIGQUIT}) {
    SCOPED_TRACE(signal);
    hosttest::ExecInBase(base, "UPDATE CaseInfo SET DownloadStatusID = '0', DocStatusID = NULL, ErrInfo = NULL");
    std::filesystem::remove_all(base + "/Cases");
    std::filesystem::create_directories(base + "/Cases");
    server.ClearRequests();
    auto held = std::make_shared<testsupport::Gate>();
    server.On({.path = pages + "1.pdf"},
              testsupport::Reply::Ok(Fixture("us_patft/page.pdf"), "application/pdf").WaitFor(held));
    struct Opening {
      std::shared_ptr<testsupport::Gate> gate;
      ~Opening() { gate->Open(); }
    } opening{held};
    ASSERT_EQ(hosttest::ValueInBase(base, row), "0||");
    hosttest::StartedProgram run(scratch.path(), {"download", "--base", base, "--all", "--items", "doc"});
    ASSERT_TRUE(WaitUntil([&] {
      for (const auto& request : server.Requests()) {
        if (request.path == pages + "1.pdf") return true;
      }
      return false;
    }));
    ::kill(run.pid(), signal);
    const hosttest::ProgramResult result = run.Wait();
    EXPECT_EQ(result.exitCode, 128 + signal) << result.out << result.err;
    EXPECT_EQ(hosttest::ValueInBase(base, row), "1||") << result.out << result.err;

    held->Open();
    const hosttest::ProgramResult again =
        hosttest::RunProgram(scratch.path(), {"download", "--base", base, "--all", "--items", "doc"});
    EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_EQ(hosttest::ValueInBase(base, row), "8|1|") << again.out << again.err;
  }
}

// Whether a checker process of the run is running now.
bool CheckerRunning(pid_t run) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string stat = testsupport::ReadFileBytes(it->path() / "stat");
    const std::size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size()) continue;
    if (stat.substr(open + 1, close - open - 1) != "brivo-check") continue;
    // After the name: the state, then the parent's process ID.
    if (std::atoi(stat.c_str() + close + 4) == run) return true;
  }
  return false;
}

// Ctrl-C or Ctrl-\ while the page found on disk is being checked (another
// program holds it locked, which keeps its check waiting): the run ends
// with the signal's code, the case paused, the page neither claimed nor
// written over.
TEST_F(SignalPhases, ASignalWhileAFoundFileIsCheckedPausesTheCase) {
  server.On({.path = "/netacgi/nph-Parser"}, testsupport::Reply::Ok(Fixture("us_appft/case.html")));
  server.On({.path = "/.aiw"}, testsupport::Reply::Ok(Fixture("us_appft/viewer.html")));
  const std::string id = hosttest::ValueInBase(base, "SELECT ID FROM CaseInfo");
  const std::string page = base + "/Cases/" + id + "/Download/Pages/000001.pdf";
  const std::string pdf = Fixture("us_patft/page.pdf");
  const std::string row = "SELECT DownloadStatusID || '|' || IFNULL(DocStatusID, '') FROM CaseInfo";
  for (const int signal : {SIGINT, SIGQUIT}) {
    SCOPED_TRACE(signal);
    hosttest::ExecInBase(base, "UPDATE CaseInfo SET DownloadStatusID = '0', DocStatusID = NULL, ErrInfo = NULL");
    std::filesystem::create_directories(std::filesystem::path(page).parent_path());
    std::ofstream(page, std::ios::binary) << pdf;
    const int held = ::open(page.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    hosttest::StartedProgram run(scratch.path(), {"download", "--base", base, "--all", "--items", "doc"});
    const bool checking = WaitUntil([&] { return CheckerRunning(run.pid()); });
    ::kill(run.pid(), signal);
    const hosttest::ProgramResult result = run.Wait();
    ::close(held);
    ASSERT_TRUE(checking) << result.out << result.err;
    EXPECT_EQ(result.exitCode, 128 + signal) << result.out << result.err;
    EXPECT_EQ(hosttest::ValueInBase(base, row), "1|") << result.out << result.err;
    // Not written over: the page as it was, or gone where its check refused it.
    if (std::filesystem::exists(page)) {
      EXPECT_EQ(testsupport::ReadFileBytes(page), pdf);
    }
  }
}

}  // namespace
