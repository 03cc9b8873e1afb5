#pragma once

#include <signal.h>

namespace testsupport {

// Sets a signal's disposition (SIG_IGN, SIG_DFL) for a scope, as a parent
// process may have left it; the previous one comes back.
class ScopedSignal {
 public:
  ScopedSignal(int signal, void (*disposition)(int)) : signal_(signal) {
    struct sigaction action {};
    action.sa_handler = disposition;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_, &action, &old_);
  }
  ~ScopedSignal() { ::sigaction(signal_, &old_, nullptr); }
  ScopedSignal(const ScopedSignal&) = delete;
  ScopedSignal& operator=(const ScopedSignal&) = delete;

 private:
  int signal_;
  struct sigaction old_ {};
};

}  // namespace testsupport
