#pragma once
// Ctrl-C or SIGTERM during a run: while an InterruptWatch lives, SIGINT and
// SIGTERM are taken from the process (also where they were ignored, as a
// program started in the background finds SIGINT) and the first one is
// handed on as a call of onInterrupt. A second one runs onAbort on the
// watcher's thread and ends the process (exit code 128 + its number); a
// third one ends it at once. The previous handlers are restored at the end.

#include <csignal>
#include <functional>
#include <thread>

namespace brivo::host {

class InterruptWatch {
 public:
  // onInterrupt runs on the watcher's own thread, as the thread of the run
  // may be held by a request; it posts what must run there.
  explicit InterruptWatch(std::function<void()> onInterrupt, std::function<void()> onAbort = {});
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // Whether a signal came while this watch lived.
  static bool Signalled();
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
