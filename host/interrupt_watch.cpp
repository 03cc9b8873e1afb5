#include "host/interrupt_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "host/host_texts.h"

namespace brivo::host {
namespace {

// The write end of the live watch's pipe; the handler may only write to it.
std::atomic<int> g_writeEnd{-1};
std::atomic<int> g_presses{0};
std::atomic<int> g_firstSignal{SIGINT};
std::atomic<int> g_abortSignal{SIGINT};
std::atomic<bool> g_untilExit{false};

constexpr char kPress = 'i';
constexpr char kAbort = 'a';
constexpr char kStop = 's';

extern "C" void OnSignal(int signal) {
  // A hangup after the first signal is the same hangup told again.
  if (signal == SIGHUP && g_presses.load() > 0) return;
  const int presses = g_presses.fetch_add(1);
  const int fd = g_writeEnd.load();
  // One with no watcher to hear it ends the process now; after a signal
  // taken, with the code that one chose, as the process was ending by it.
  if (fd < 0) _exit(128 + (presses > 0 ? g_firstSignal.load() : signal));
  // A third press ends the process now.
  if (presses >= 2) _exit(128 + signal);
  char byte = kPress;
  if (presses == 0) {
    g_firstSignal = signal;
  } else {
    g_abortSignal = signal;
    byte = kAbort;
  }
  if (write(fd, &byte, 1) != 1) _exit(128 + signal);
}

}  // namespace

InterruptWatch::InterruptWatch(std::function<void()> onInterrupt, std::function<void()> onAbort, bool quitToo) {
  if (pipe2(pipe_, O_CLOEXEC) != 0) throw std::runtime_error(HostText("Host_CannotCreatePipe", {SystemReason(errno)}));
  g_presses = 0;
  g_firstSignal = SIGINT;
  g_writeEnd = pipe_[1];
  watcher_ = std::thread([this, onInterrupt = std::move(onInterrupt), onAbort = std::move(onAbort)] {
    char byte = 0;
    for (;;) {
      const ssize_t n = read(pipe_[0], &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n != 1 || byte == kStop) break;
      if (byte == kPress) {
        onInterrupt();
        continue;
      }
      // The second press: what must not be left behind is put right, then
      // the process ends without waiting for the run.
      try {
        if (onAbort) onAbort();
      } catch (...) {
      }
      _exit(128 + g_abortSignal.load());
    }
  });
  action_.sa_handler = OnSignal;
  // Output the press interrupts goes on instead of failing.
  action_.sa_flags = SA_RESTART;
  sigemptyset(&action_.sa_mask);
  std::vector<int> signals = {SIGINT, SIGTERM, SIGHUP};
  if (quitToo) signals.push_back(SIGQUIT);
  for (const int signal : signals) {
    Taken taken{signal, {}};
    if (sigaction(signal, &action_, &taken.previous) == 0) taken_.push_back(taken);
  }
}

bool InterruptWatch::Signalled() { return g_presses.load() > 0; }

void InterruptWatch::UntilExit() { g_untilExit = true; }

int InterruptWatch::ExitCode() { return 128 + g_firstSignal.load(); }

InterruptWatch::~InterruptWatch() {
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
  g_writeEnd = -1;
  const char byte = kStop;
  [[maybe_unused]] const auto written = write(pipe_[1], &byte, 1);
  if (watcher_.joinable()) watcher_.join();
  close(pipe_[0]);
  close(pipe_[1]);
}

}  // namespace brivo::host
