// The watch of Ctrl-C, Ctrl-\, SIGTERM and SIGHUP once it is put away: a run that
// a signal stopped ends with the code that signal chose, even when a
// second one comes after the watch is gone but before the process ended
// (as a second SIGTERM a moment after the first does on a busy machine);
// a watch that took no signal, or a disposition other than the default,
// leaves things as they were, and so does every watch of a caller that
// runs commands in its own process (DownloadInProcess).

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "host/interrupt_watch.h"
#include "tests/support/scoped_signal.h"

namespace {

// The process went on after the later signal.
constexpr int kWentOn = 7;

// In a process that ends with its command, a watch that takes first, put
// away once it was heard; then later.
[[noreturn]] void SignalAfterTheWatch(int first, int later) {
  brivo::host::InterruptWatch::UntilExit();
  {
    std::atomic<bool> heard{false};
    const brivo::host::InterruptWatch watch([&] { heard = true; });
    std::raise(first);
    while (!heard) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::raise(later);
  _exit(kWentOn);
}

TEST(InterruptWatchDeathTest, ASignalAfterTheWatchEndsTheProcessWithTheCodeTheFirstChose) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* name;
    int first;
    int later;
    int code;
  } cases[] = {
      {"SIGTERM twice", SIGTERM, SIGTERM, 143},
      {"Ctrl-C, then SIGTERM", SIGINT, SIGTERM, 130},
      {"SIGTERM, then Ctrl-C", SIGTERM, SIGINT, 143},
      {"SIGTERM, then the hangup, which counts for nothing", SIGTERM, SIGHUP, kWentOn},
      {"Ctrl-\\ twice", SIGQUIT, SIGQUIT, 131},
      {"Ctrl-\\, then Ctrl-C", SIGQUIT, SIGINT, 131},
      {"Ctrl-C, then Ctrl-\\", SIGINT, SIGQUIT, 130},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(SignalAfterTheWatch(c.first, c.later), ::testing::ExitedWithCode(c.code), "");
  }
}

// A watch, with or without a signal taken (SIGINT), in a process that ends
// with its command and ignores SIGTERM; exits with 0 when SIGTERM is
// ignored after it.
[[noreturn]] void IgnoredAfterTheWatch(bool signalled) {
  brivo::host::InterruptWatch::UntilExit();
  const testsupport::ScopedSignal ignored(SIGTERM, SIG_IGN);
  {
    std::atomic<bool> heard{false};
    const brivo::host::InterruptWatch watch([&] { heard = true; });
    if (signalled) {
      std::raise(SIGINT);
      while (!heard) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  struct sigaction after {};
  sigaction(SIGTERM, nullptr, &after);
  _exit(after.sa_handler == SIG_IGN ? 0 : 1);
}

// An ignored signal stays ignored once the watch is gone, whether or not a
// signal came while it lived.
TEST(InterruptWatchDeathTest, ADispositionOtherThanTheDefaultComesBack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool signalled : {false, true}) {
    SCOPED_TRACE(signalled);
    EXPECT_EXIT(IgnoredAfterTheWatch(signalled), ::testing::ExitedWithCode(0), "");
  }
}

// A watch in a process started ignoring SIGQUIT (a background job of a
// script) leaves it ignored: Ctrl-\ is not taken, and the command goes on.
// Started with its default, SIGQUIT is taken as Ctrl-C is, with its own
// code.
[[noreturn]] void QuitUnder(void (*disposition)(int)) {
  brivo::host::InterruptWatch::UntilExit();
  const testsupport::ScopedSignal started(SIGQUIT, disposition);
  std::atomic<bool> heard{false};
  const brivo::host::InterruptWatch watch([&] { heard = true; });
  std::raise(SIGQUIT);
  for (int i = 0; i < 200 && !heard; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  _exit(heard ? brivo::host::InterruptWatch::ExitCode() : kWentOn);
}

TEST(InterruptWatchDeathTest, SIGQUITIsTakenUnlessTheProcessWasStartedIgnoringIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(QuitUnder(SIG_DFL), ::testing::ExitedWithCode(131), "");
  EXPECT_EXIT(QuitUnder(SIG_IGN), ::testing::ExitedWithCode(kWentOn), "");
}

}  // namespace
