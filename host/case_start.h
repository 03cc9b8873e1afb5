#pragma once
// Whether the controller started the cases a call handed it. Its
// StartDownload (also the one a list report leads to) traps and logs a
// failed write of the cases' state: such cases were never queued for a
// worker, and their stored state is what an earlier run left.

#include <functional>
#include <set>
#include <string>

#include "engine/controller/ip_download_controller.h"

namespace brivo::host {

// Runs call, which hands cases to controller; false when a write of case
// states failed during it, with the database's words in failure when given.
bool CaseStartsWritten(clsIPDownloadController& controller, const std::function<void()>& call,
                       std::string* failure = nullptr);

// What the rest of a run is told of the states the controller writes; a
// run that listens for less leaves the rest as the controller does it.
struct RunStateListener {
  // A case whose state the controller could not write at its end, with the
  // database's words: such a case has no worker any more and would never
  // end by itself. A write that met a database server away is not told:
  // the controller waits for the server.
  std::function<void(const std::string& id, const std::string& reason)> unwritten;
  // Once, on the first write of the run that met a file system that takes
  // none (a full disk, a read-only mount: a case's state, or a case's file
  // the engine noted), with its words and the cases handed out before it:
  // from then on the controller hands out no further case, and the cases
  // it has not handed out keep the state they have.
  std::function<void(const std::string& reason, const std::set<std::string>& handedOut)> noMoreStarts;
  // A case whose state could not be written because its row is gone
  // (deleted by another hand meanwhile): it ends there, and the run goes on
  // with the others.
  std::function<void(const std::string& id)> deleted;
  // A case left as it was because another database session holds its row:
  // not started (its start or hand-out met the row held), or started and
  // not saved (its worker's save did). The run waits for it no more.
  std::function<void(const std::string& id, bool started)> held;
};

// From now on, the controller's state writes are told to listener.
void TellRunStates(clsIPDownloadController& controller, RunStateListener listener);

}  // namespace brivo::host
