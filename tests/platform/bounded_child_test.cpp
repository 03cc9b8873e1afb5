// A child program under a wall-clock bound, as the file checks run: how it
// ends, what it said, and that no way a child misbehaves keeps the parent
// waiting past the bound (one that never answers, one that closes its
// output and goes on), nor after it ends (its own child holds its output).

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/bounded_child.h"
#include "tests/support/scoped_signal.h"

namespace {

using How = proc::ChildEnd::How;
using namespace std::chrono_literals;

struct ChildRun {
  proc::ChildEnd end;
  std::vector<std::string> lines;
};

ChildRun Shell(const std::string& script, std::chrono::milliseconds wall) {
  ChildRun run;
  run.end = proc::RunBounded("/bin/sh", {"sh", "-c", script}, wall,
                             [&](std::string_view line) { run.lines.emplace_back(line); });
  return run;
}

TEST(BoundedChild, EndsAndLines) {
  const std::string longLine(20000, 'x');
  const struct {
    const char* label;
    std::string script;
    std::chrono::milliseconds wall;
    How how;
    int value;
    std::vector<std::string> lines;
  } cases[] = {
      {"lines, then an exit status", "echo one; printf 'two\\nthree'; exit 3", 30s, How::kExited, 3,
       {"one", "two", "three"}},
      {"killed by a signal", "echo before; kill -SEGV $$", 30s, How::kSignal, SIGSEGV, {"before"}},
      {"never answers", "echo waiting; exec sleep 30", 200ms, How::kTimedOut, 0, {"waiting"}},
      {"closes its output and goes on", "exec >&-; exec sleep 30", 200ms, How::kTimedOut, 0, {}},
      // Waiting for the pipe's end would pass the bound.
      {"its own child holds its output after it ends", "sleep 30 & echo $!", 10s, How::kExited, 0, {}},
      {"a line longer than 16 KiB is cut there", "echo " + longLine + "; echo next", 30s, How::kExited, 0,
       {std::string(16 * 1024, 'x'), "next"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ChildRun run = Shell(c.script, c.wall);
    EXPECT_EQ(run.end.how, c.how);
    EXPECT_EQ(run.end.value, c.value);
    if (c.script.ends_with("$!")) {
      ASSERT_EQ(run.lines.size(), 1u);
      ::kill(std::stoi(run.lines[0]), SIGKILL);
    } else {
      EXPECT_EQ(run.lines, c.lines);
    }
  }
}

TEST(BoundedChild, AProgramThatIsNotThereDoesNotStart) {
  const proc::ChildEnd end = proc::RunBounded("/nonexistent/program", {"program"}, 30s, {});
  EXPECT_EQ(end.how, How::kNotStarted);
  EXPECT_EQ(end.value, ENOENT);
}

// Threads start their children at once, each hears its own.
TEST(BoundedChild, ThreadsRunTheirOwnChildren) {
  std::vector<ChildRun> runs(6);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::string n = std::to_string(i);
    threads.emplace_back([&runs, i, n] { runs[i] = Shell("echo " + n + "; exit " + n, 30s); });
  }
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].end.how, How::kExited);
    EXPECT_EQ(runs[i].end.value, static_cast<int>(i));
    EXPECT_EQ(runs[i].lines, std::vector<std::string>{std::to_string(i)});
  }
}

// A parent that ignores SIGCHLD (left so by the program that started it)
// has the kernel reap its children: the wait finds none and no status. That
// is said as such, never read as an exit status of 0, however the child
// ended; it sees SIGCHLD at its default all the same.
TEST(BoundedChild, AWaitWithoutStatusIsNoExit) {
  const testsupport::ScopedSignal ignored(SIGCHLD, SIG_IGN);
  const struct {
    const char* label;
    std::string script;
  } cases[] = {
      {"exits 0", "exit 0"},
      {"exits 1", "exit 1"},
      {"is killed", "kill -KILL $$"},
      {"says how SIGCHLD stands", "grep SigIgn /proc/$$/status"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ChildRun run = Shell(c.script, 30s);
    EXPECT_EQ(run.end.how, How::kNoStatus);
    EXPECT_EQ(run.end.value, ECHILD);
    if (!run.lines.empty()) {
      const std::string& line = run.lines[0];
      const unsigned long ignoredSet = std::stoul(line.substr(line.find_first_not_of("SigIgn:\t ")), nullptr, 16);
      EXPECT_EQ(ignoredSet & (1ul << (SIGCHLD - 1)), 0ul) << line;
    }
  }
}

}  // namespace
