#pragma once
// Ctrl-C, Ctrl-\, SIGTERM or a closed terminal (SIGHUP) during a command:
// while an InterruptWatch lives, SIGINT, SIGTERM and SIGHUP are taken from
// the process (also where they were ignored, as a program started in the
// background finds SIGINT), and SIGQUIT unless the process was started
// ignoring it (a background job of a script, which is to be let run), and
// the first one is handed on as a call of onInterrupt. A second one runs onAbort on the
// watcher's thread and ends the process with the code the first one chose
// (128 + its number); a third one ends it at once, with that code too. A
// SIGHUP after the first signal counts for nothing: a hangup reaches a
// program more than once (from the terminal and again from its shell), and
// nobody asks with it to abort a pause.
//
// Watches nest: the first one (the command's) takes the signals for as
// long as it lives; one made while it lives is a step of the command that
// takes them from it until that step ends (a run to pause, a prompt), and
// hears at once of a signal that came before it. A signal goes to the
// innermost watch.
//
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
  // may be held by a request; it posts what must run there.
  explicit InterruptWatch(std::function<void()> onInterrupt, std::function<void()> onAbort = {});
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // Says that the process ends with its command (the program's main, not a
  // caller that runs commands in its own process).
  static void UntilExit();
  static bool EndsWithCommand();
  // Whether a signal came while the outermost watch lived.
  static bool Signalled();
  // How many signals it took (a hangup told again not counted).
  static int SignalsTaken();
  // The exit code for the first signal taken: 128 + its number (130 for
  // SIGINT, 143 for SIGTERM, 129 for SIGHUP, 131 for SIGQUIT).
  static int ExitCode();

 private:
  struct Taken {
    int signal;
    struct sigaction previous;
  };
  struct Callbacks {
    std::function<void()> onInterrupt;
    std::function<void()> onAbort;
  };
  // unlessIgnored: a signal the process ignores stays ignored.
  void Take(int signal, bool unlessIgnored = false);

  Callbacks callbacks_;
  // The outermost watch owns the pipe and the watcher's thread.
  bool owner_ = false;
  struct sigaction action_ {};
  int pipe_[2] = {-1, -1};
  std::vector<Taken> taken_;
  std::thread watcher_;
};

}  // namespace brivo::host
