#include "host/interrupt_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "host/host_texts.h"
#include "host/output_writer.h"
#include "platform/apartment/thread_start.h"
#include "platform/clock/clock.h"

namespace brivo::host {
namespace {

// The write end of the live watch's pipe; the handler may only write to it.
std::atomic<int> g_writeEnd{-1};
std::atomic<int> g_presses{0};
// The first signal taken, 0 before one: set once, by whichever handler
// comes first, so every way out gives its code.
std::atomic<int> g_firstSignal{0};
std::atomic<bool> g_untilExit{false};

constexpr char kPress = 'i';
// How long a second signal waits for the lines printed before it.
constexpr std::chrono::milliseconds kAbortOutputBound{1000};
constexpr char kAbort = 'a';
constexpr char kStop = 's';

// The callbacks of the live watches, innermost last. Held while a callback
// runs and while a watch comes or goes: a watch that ended is never called.
std::mutex g_callMutex;
std::vector<const void*>& Watches() {
  static std::vector<const void*> watches;
  return watches;
}

int FirstCode() {
  const int first = g_firstSignal.load();
  return 128 + (first != 0 ? first : SIGINT);
}

extern "C" void OnSignal(int signal) {
  int none = 0;
  const bool first = g_firstSignal.compare_exchange_strong(none, signal);
  // A hangup after the first signal is the same hangup told again.
  if (signal == SIGHUP && !first) return;
  const int presses = g_presses.fetch_add(1);
  const int fd = g_writeEnd.load();
  // One with no watcher to hear it ends the process now; after a signal
  // taken, with the code that one chose, as the process was ending by it.
  if (fd < 0 || presses >= 2) _exit(FirstCode());
  const char byte = presses == 0 ? kPress : kAbort;
  if (write(fd, &byte, 1) != 1) _exit(FirstCode());
}

}  // namespace

InterruptWatch::InterruptWatch(std::function<void()> onInterrupt, std::function<void()> onAbort)
    : callbacks_{std::move(onInterrupt), std::move(onAbort)} {
  action_.sa_handler = OnSignal;
  // Output the press interrupts goes on instead of failing.
  action_.sa_flags = SA_RESTART;
  sigemptyset(&action_.sa_mask);
  const std::lock_guard call(g_callMutex);
  owner_ = Watches().empty();
  if (owner_) {
    if (pipe2(pipe_, O_CLOEXEC) != 0)
      throw std::runtime_error(HostText("Host_CannotCreatePipe", {SystemReason(errno)}));
    g_presses = 0;
    g_firstSignal = 0;
    g_writeEnd = pipe_[1];
    // A watcher that cannot start fails the command, which has taken nothing yet.
    struct PipeUnlessWatched {
      int* ends;
      ~PipeUnlessWatched() {
        if (ends == nullptr) return;
        g_writeEnd = -1;
        close(ends[0]);
        close(ends[1]);
        ends[0] = ends[1] = -1;
      }
    } unwatched{pipe_};
    watcher_ = apt::StartThread([readEnd = pipe_[0]] {
      char byte = 0;
      for (;;) {
        const ssize_t n = read(readEnd, &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1 || byte == kStop) break;
        const std::lock_guard call(g_callMutex);
        const auto* watch =
            Watches().empty() ? nullptr : static_cast<const Callbacks*>(Watches().back());
        if (byte == kPress) {
          // A stop that cannot take what it needs (a thread, memory) fails
          // soft: a second press still ends the process.
          try {
            if (watch && watch->onInterrupt) watch->onInterrupt();
          } catch (...) {
          }
          continue;
        }
        // The second press: what must not be left behind is put right, then
        // the process ends without waiting for the run, and for an output
        // that takes nothing no longer than a moment.
        try {
          if (watch && watch->onAbort) watch->onAbort();
          SendOutputBeforeExit(clk::CurrentClock().RealWait(kAbortOutputBound).value_or(kAbortOutputBound));
        } catch (...) {
        }
        _exit(FirstCode());
      }
    });
    unwatched.ends = nullptr;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) Take(signal);
    // Its default would end the run with its cases left Downloading.
    Take(SIGQUIT, /*unlessIgnored=*/true);
  }
  Watches().push_back(&callbacks_);
  // A step that begins after the signal came hears of it at once.
  if (!owner_ && Signalled()) {
    const char byte = kPress;
    [[maybe_unused]] const auto written = write(g_writeEnd.load(), &byte, 1);
  }
}

void InterruptWatch::Take(int signal, bool unlessIgnored) {
  Taken taken{signal, {}};
  if (unlessIgnored) {
    if (sigaction(signal, nullptr, &taken.previous) != 0) return;
    if ((taken.previous.sa_flags & SA_SIGINFO) == 0 && taken.previous.sa_handler == SIG_IGN) return;
  }
  if (sigaction(signal, &action_, &taken.previous) == 0) taken_.push_back(taken);
}

bool InterruptWatch::Signalled() { return g_presses.load() > 0; }

int InterruptWatch::SignalsTaken() { return g_presses.load(); }

void InterruptWatch::UntilExit() { g_untilExit = true; }

bool InterruptWatch::EndsWithCommand() { return g_untilExit.load(); }

int InterruptWatch::ExitCode() { return FirstCode(); }

InterruptWatch::~InterruptWatch() {
  {
    const std::lock_guard call(g_callMutex);
    auto& watches = Watches();
    watches.erase(std::remove(watches.begin(), watches.end(), &callbacks_), watches.end());
  }
  // After a signal taken a process that ends with its command is ending by
  // it: a later one that met the default action (each of these ends the
  // process by the signal) would end it so, not with the code the first
  // chose. There the watch's handler stays where that default was in
  // force; every other disposition comes back.
  const auto stays = [](const Taken& taken) {
    return g_untilExit.load() && (taken.previous.sa_flags & SA_SIGINFO) == 0 && taken.previous.sa_handler == SIG_DFL;
  };
  const bool signalled = Signalled();
  for (const Taken& taken : taken_)
    if (!signalled || !stays(taken)) sigaction(taken.signal, &taken.previous, nullptr);
  // One that came while they were put back.
  if (!signalled && Signalled())
    for (const Taken& taken : taken_)
      if (stays(taken)) sigaction(taken.signal, &action_, nullptr);
  if (!owner_) return;
  g_writeEnd = -1;
  const char byte = kStop;
  [[maybe_unused]] const auto written = write(pipe_[1], &byte, 1);
  if (watcher_.joinable()) watcher_.join();
  close(pipe_[0]);
  close(pipe_[1]);
}

}  // namespace brivo::host
