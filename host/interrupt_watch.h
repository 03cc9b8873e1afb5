#pragma once
// Ctrl-C or SIGTERM during a download: while an InterruptWatch lives, SIGINT
// and SIGTERM are taken from the process, and each one is handed to the
// apartment's thread as a call of onInterrupt(). A second one ends the
// process at once (exit code 128 + its number). The previous handlers are
// restored at the end.

#include <csignal>
#include <functional>
#include <thread>

#include "platform/apartment/apartment.h"

namespace brivo::host {

class InterruptWatch {
 public:
  InterruptWatch(apt::Apartment& apartment, std::function<void()> onInterrupt);
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // The exit code for the first signal taken: 130 for SIGINT, 143 for SIGTERM.
  static int ExitCode();

 private:
  int pipe_[2] = {-1, -1};
  struct sigaction previousInt_ {};
  struct sigaction previousTerm_ {};
  bool installedInt_ = false;
  bool installedTerm_ = false;
  std::thread watcher_;
};

}  // namespace brivo::host
