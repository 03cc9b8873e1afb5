#include "updater/held_signals.h"

#include <cerrno>
#include <ctime>
#include <string>

namespace tarnex {
namespace {

// Each ends the process by default and is sent from outside: a logout
// (SIGHUP), Ctrl-C and Ctrl-\ (SIGINT, SIGQUIT), a stop (SIGTERM), a
// reader that went away (SIGPIPE), a CPU limit (SIGXCPU). SIGXFSZ is
// ignored for the whole run; SIGKILL cannot be held.
constexpr int kEnding[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXCPU};

bool Ignored(int signal) {
  struct sigaction now {};
  return ::sigaction(signal, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN;
}

}  // namespace

HeldSignals::HeldSignals() {
  sigemptyset(&held_);
  // A blocked signal is kept pending even when ignored: only those that
  // would end the run are held.
  for (const int signal : kEnding)
    if (!Ignored(signal)) sigaddset(&held_, signal);
  ::sigprocmask(SIG_BLOCK, &held_, &before_);
}

HeldSignals::~HeldSignals() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }

int HeldSignals::Take() {
  const struct timespec none {};
  for (;;) {
    const int signal = ::sigtimedwait(&held_, nullptr, &none);
    if (signal < 0 && errno == EINTR) continue;
    if (signal <= 0) break;
    if (taken_ == 0) taken_ = signal;
  }
  return taken_;
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    case SIGQUIT: return "SIGQUIT";
    case SIGTERM: return "SIGTERM";
    case SIGPIPE: return "SIGPIPE";
    case SIGXCPU: return "SIGXCPU";
    default: return "a signal";
  }
}

}  // namespace tarnex
