#pragma once
// The signals that end a run from outside, held for the life of the object:
// the move of an update into the client's folder is not cut between two
// files by a logout, a Ctrl-C or a stop. A signal the run was started
// ignoring (nohup's SIGHUP) stays ignored.

#include <signal.h>

namespace tarnex {

class HeldSignals {
 public:
  HeldSignals();
  // Lets the signals through again: one not taken ends the run as ever.
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

  // A signal held so far (of several, the lowest-numbered), taken, or 0;
  // the others are taken with it (two in quick succession ask for one
  // stop).
  int Take();

 private:
  sigset_t held_{};
  sigset_t before_{};
  int taken_ = 0;
};

// "SIGTERM" and the like, for the log.
const char* SignalName(int signal);

}  // namespace tarnex
