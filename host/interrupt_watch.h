#pragma once
// Ctrl-C during a download: while an InterruptWatch lives, SIGINT is taken
// from the process, and each press is handed to the apartment's thread as a
// call of onInterrupt(count). A second press ends the process at once
// (exit code 130). The previous handler is restored at the end.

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

 private:
  int pipe_[2] = {-1, -1};
  struct sigaction previous_ {};
  bool installed_ = false;
  std::thread watcher_;
};

}  // namespace brivo::host
