// A signal that ends a run from outside (a logout, Ctrl-C, a stop) once
// the first file of the update is in place once left old and new files
// mixed, the log ending at the last "Extracting" line. Now the move holds
// such a signal until it ends (or ends between two attempts, partly
// applied), the log says the move began before the first file moves, and
// a SIGKILL, which nothing holds, leaves that line and the archive for the
// next run. A signal during the proof or the unpacking ends the run with
// the client untouched, as ever. Each run is a child of the test, which
// signals itself at the step named.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "common/replace_by_copy.h"
#include "tests/support/rar_writer.h"
#include "tests/updater/asked_scope.h"
#include "tests/updater/updater_world.h"
#include "updater/command_line.h"
#include "updater/held_signals.h"
#include "updater/tk_unrar.h"

namespace {

namespace fs = std::filesystem;
using updatertest::Asked;
using updatertest::AskedScope;
using updatertest::HasLine;
using updatertest::HasLineStartingWith;
using updatertest::kPassword;
using updatertest::PasswordScope;
using updatertest::World;

constexpr int kFiles = 5;

std::string Name(int i) { return "f" + std::to_string(i) + ".txt"; }

enum class Step { kProof, kUnpacking, kMove, kMoveThenFails };

// What the child sends itself, and where: the entry or the written file
// before which it comes (the first one is done by then).
Step g_step = Step::kMove;
std::vector<int> g_signals;
int g_writes = 0;

void Send() {
  for (const int signal : g_signals) ::kill(::getpid(), signal);
}

void BeforeEntry(bool proving, size_t fileIndex) {
  const bool now = proving ? g_step == Step::kProof : g_step == Step::kUnpacking;
  if (fileIndex == 1 && now) Send();
}

// Every move copies its files (as onto another file system) through this
// write, one write a file: the second begins once the first file is in
// place.
ssize_t MoveWrite(int fd, const void* data, size_t size) {
  if (++g_writes == 2) {
    Send();
    if (g_step == Step::kMoveThenFails) {
      errno = EIO;
      return -1;
    }
  }
  return ::write(fd, data, size);
}

struct Row {
  const char* label;
  Step step;
  std::vector<int> signals;
  // SIGHUP ignored by whoever started the run (nohup).
  bool hangupIgnored = false;
  // Run through sudo and pkexec too (when the tests run as root): the
  // move and the archive's deletion as the user who asked.
  bool everyFlow = false;
};

// The child's end: an exit status, or the signal that ended it (a stop is
// continued).
struct Ended {
  int exit = -1;
  int signal = 0;
};

Ended RunAsChild(World& w, const Row& row) {
  const pid_t child = ::fork();
  if (child == 0) {
    // As the program runs it; no core file from SIGQUIT or SIGXCPU.
    const struct rlimit noCore {};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::signal(SIGXFSZ, SIG_IGN);
    if (row.hangupIgnored) ::signal(SIGHUP, SIG_IGN);
    g_step = row.step;
    g_signals = row.signals;
    korm::CrossDeviceSeamsForTests() = {true, &MoveWrite};
    tarnex::UnrarSeamsForTests().beforeEntry = &BeforeEntry;
    ::_exit(tarnex::Main(w.CommandLine("1"), w.processes));
  }
  Ended ended;
  if (child < 0) return ended;
  for (;;) {
    int status = 0;
    if (::waitpid(child, &status, WUNTRACED) != child) return ended;
    if (WIFSTOPPED(status)) {
      ::kill(child, SIGCONT);
      continue;
    }
    if (WIFEXITED(status)) ended.exit = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
    return ended;
  }
}

// How many of the client's files are the update's.
int NewFiles(const World& w) {
  int count = 0;
  for (int i = 0; i < kFiles; ++i)
    count += testsupport::ReadFileBytes(w.clientDir + "/" + Name(i)) == "new " + std::to_string(i);
  return count;
}

const std::string kMoveBegins = "Moving the update into the client folder: \"";

TEST(UpdateSignal, ASignalDuringTheMoveIsHeldAndTheLogSaysWhatHappened) {
  PasswordScope password(kPassword);
  std::vector<testsupport::RarTestEntry> entries;
  for (int i = 0; i < kFiles; ++i) entries.push_back({Name(i), "new " + std::to_string(i)});
  std::vector<Row> rows;
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXCPU}) {
    const bool everyFlow = signal == SIGHUP || signal == SIGTERM;
    rows.push_back({"during the proof", Step::kProof, {signal}});
    rows.push_back({"during the unpacking", Step::kUnpacking, {signal}});
    rows.push_back({"during the move", Step::kMove, {signal}, false, everyFlow});
    rows.push_back({"during a move that then fails", Step::kMoveThenFails, {signal}, false, everyFlow});
  }
  rows.push_back({"two in quick succession during the move", Step::kMove, {SIGTERM, SIGINT}});
  rows.push_back({"SIGKILL during the move", Step::kMove, {SIGKILL}, false, true});
  rows.push_back({"SIGSTOP, then SIGCONT, during the move", Step::kMove, {SIGSTOP}});
  rows.push_back({"SIGXFSZ, ignored, during the move", Step::kMove, {SIGXFSZ}});
  rows.push_back({"SIGHUP, ignored, during the move", Step::kMove, {SIGHUP}, true});

  for (const Asked asked : updatertest::Flows()) {
    for (const Row& row : rows) {
      if (asked != Asked::kDirectly && !row.everyFlow) continue;
      const int first = row.signals.front();
      SCOPED_TRACE(std::string(row.label) + ", signal " + std::to_string(first) + updatertest::Through(asked));
      World w;
      if (asked != Asked::kDirectly) updatertest::ClientOfTheUserWhoAsks(w);
      const std::string inClient = fs::relative(w.clientDir, w.folder.dir().path()).string() + "/";
      for (int i = 0; i < kFiles; ++i) w.folder.dir().Write(inClient + Name(i), "old " + std::to_string(i));
      w.WriteArchive(entries);
      if (asked != Asked::kDirectly) updatertest::AsTheUserDownloadedIt(w);
      const AskedScope scope(asked);
      const Ended ended = RunAsChild(w, row);
      const auto log = w.folder.LogMessages();
      SCOPED_TRACE(::testing::PrintToString(log));
      const bool moving = row.step == Step::kMove || row.step == Step::kMoveThenFails;
      const bool ignored = first == SIGSTOP || first == SIGXFSZ || row.hangupIgnored;

      if (!moving) {
        // Ended at once, the client untouched and not started.
        EXPECT_EQ(ended.signal, first);
        EXPECT_EQ(NewFiles(w), 0);
        EXPECT_FALSE(HasLineStartingWith(log, kMoveBegins));
      } else if (first == SIGKILL) {
        // Nothing holds it: old and new mixed, and the log's last line says
        // the move had begun.
        EXPECT_EQ(ended.signal, SIGKILL);
        EXPECT_GT(NewFiles(w), 0);
        EXPECT_LT(NewFiles(w), kFiles);
        ASSERT_FALSE(log.empty());
        EXPECT_TRUE(log.back().starts_with(kMoveBegins));
      } else if (ignored) {
        EXPECT_EQ(ended.signal, 0);
        EXPECT_EQ(ended.exit, tarnex::kExitApplied);
        EXPECT_EQ(NewFiles(w), kFiles);
        EXPECT_FALSE(HasLineStartingWith(log, "Client not started"));
      } else {
        // Held: the run ends by itself, says why (naming one of two), and
        // starts no client.
        EXPECT_EQ(ended.signal, 0);
        std::string name;
        for (const int signal : row.signals) {
          const std::string said = tarnex::SignalName(signal);
          if (HasLineStartingWith(log, said + " came")) name = said;
        }
        EXPECT_TRUE(HasLine(log, name + " came during the move and was held until the move ended: the run ends here"));
        EXPECT_TRUE(HasLine(log, "Client not started: the run was stopped by " + name));
        EXPECT_TRUE(HasLine(log, "Finish Update"));
        if (row.step == Step::kMove) {
          EXPECT_EQ(ended.exit, tarnex::kExitAppliedNotStarted);
          EXPECT_EQ(NewFiles(w), kFiles);
          EXPECT_FALSE(fs::exists(w.archive));
        } else {
          // No second attempt: what moved is said, the archive stays.
          EXPECT_EQ(ended.exit, tarnex::kExitPartlyApplied);
          EXPECT_EQ(NewFiles(w), 1);
          EXPECT_TRUE(
              HasLineStartingWith(log, "Update partly applied (items moved into place before the move failed: 1)"));
          EXPECT_FALSE(HasLineStartingWith(log, "UpdateFild Failed! lngTimes: 1"));
        }
      }
      if (moving) {
        // Said before the first file moved.
        const auto begins =
            std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with(kMoveBegins); });
        ASSERT_NE(begins, log.end());
        EXPECT_EQ(std::count_if(log.begin(), begins, [](const std::string& l) { return l.starts_with("Extracting "); }),
                  kFiles);
      }
      if (fs::exists(w.archive)) {
        // The archive kept applies everything the next time.
        EXPECT_EQ(tarnex::Main(w.CommandLine("0"), w.processes), tarnex::kExitApplied)
            << ::testing::PrintToString(w.folder.LogMessages());
        EXPECT_EQ(NewFiles(w), kFiles);
        EXPECT_FALSE(fs::exists(w.archive));
      }
    }
  }
}

}  // namespace
