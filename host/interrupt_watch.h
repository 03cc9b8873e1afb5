#pragma once
// Ctrl-C, SIGTERM or a closed terminal (SIGHUP) during a run: while an
// InterruptWatch lives, SIGINT, SIGTERM and SIGHUP (and SIGQUIT, Ctrl-\,
// where asked) are taken from the process (also where they were ignored,
// as a program started in the background finds SIGINT) and the first one
// is handed on as a call of onInterrupt. A second one runs onAbort on the
// watcher's thread and ends the process (exit code 128 + its number); a
// third one ends it at once. A SIGHUP after the first signal counts for
// nothing: a hangup reaches a program more than once (from the terminal
// and again from its shell), and nobody asks with it to abort a pause.
// The previous handlers are restored at the end, but in a process that
// ends with its command (UntilExit) and that a signal is ending: there a
// later signal whose default action would end it ends it instead with the
// exit code the first signal chose, however late it comes.

#include <csignal>
#include <functional>
#include <thread>
#include <vector>

namespace brivo::host {

class InterruptWatch {
 public:
  // onInterrupt runs on the watcher's own thread, as the thread of the run
  // may be held by a request; it posts what must run there. quitToo takes
  // SIGQUIT as well (a prompt, whose terminal it must put back first).
  explicit InterruptWatch(std::function<void()> onInterrupt, std::function<void()> onAbort = {},
                          bool quitToo = false);
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // Says that the process ends with its command (the program's main, not a
  // caller that runs commands in its own process).
  static void UntilExit();
  // Whether a signal came while this watch lived.
  static bool Signalled();
  // The exit code for the first signal taken: 128 + its number (130 for
  // SIGINT, 143 for SIGTERM, 129 for SIGHUP, 131 for SIGQUIT).
  static int ExitCode();

 private:
  struct Taken {
    int signal;
    struct sigaction previous;
  };
  struct sigaction action_ {};
  int pipe_[2] = {-1, -1};
  std::vector<Taken> taken_;
  std::thread watcher_;
};

}  // namespace brivo::host
