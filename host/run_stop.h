#pragma once
// What ends a download or list run early: Ctrl-C or SIGTERM, a reader of
// the progress that went away (a closed pipe), and a database lock the run
// lost. Each pauses every case of
// the run, cancels the requests under way so that no site that hangs holds
// the end, and ends the apartment's loop. A second signal pauses the cases
// still marked as downloading (their workers may never answer now), names
// the cases whose rows another session holds that it leaves unpaused, and
// ends the process; a run that lost its lock writes none of these pauses.

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/controller/ip_download_controller.h"
#include "host/held_case_lines.h"
#include "host/interrupt_watch.h"
#include "host/progress_host.h"
#include "platform/apartment/apartment.h"

namespace brivo::host {

// What a signal ends at once wherever it comes: the requests under way and
// the waits for a server that went away. Called on the watcher's thread.
void EndWaitsOnSignal();

class RunStop {
 public:
  // Lives on the apartment's thread; controller and host outlive it. base
  // and user are the run's, whose downloading cases a second signal pauses.
  // heldLines names the cases left as they were for a row another session
  // holds, once each, with the run's other such lines.
  RunStop(apt::Apartment& apartment, clsIPDownloadController& controller, ProgressHost& host, std::ostream& out,
          bool terminal, const std::string& base, const std::string& user, HeldCaseLinesRef heldLines);
  // Calls already posted find the run finished and do nothing.
  ~RunStop();
  RunStop(const RunStop&) = delete;
  RunStop& operator=(const RunStop&) = delete;

  // A stop after this changes nothing.
  void Finish() { state_->finished = true; }
  // What to call when the run lost a database lock: it stops as on Ctrl-C,
  // from the loop of the apartment (the pause writes nothing the lost lock
  // guarded). It may be called after this object ended, and then does
  // nothing.
  std::function<void()> LockLostHandler();
  // Set once either stop came; read by ServeUntilDone.
  const bool& Stopped() const { return state_->stopped; }
  bool Interrupted() const { return state_->interrupted; }
  bool OutputLost() const { return state_->outputLost; }

 private:
  struct State {
    bool stopped = false;
    bool interrupted = false;
    bool outputLost = false;
    bool finished = false;
    // Names a case whose row another session holds: the pause names them,
    // or a second signal that ends the process during its wait for them.
    HeldCaseLinesRef heldLines;
  };
  static void PauseAll(apt::Apartment& apartment, clsIPDownloadController& controller, ProgressHost& host);

  apt::Apartment& apartment_;
  clsIPDownloadController& controller_;
  ProgressHost& host_;
  std::shared_ptr<State> state_;
  InterruptWatch watch_;
};

}  // namespace brivo::host
