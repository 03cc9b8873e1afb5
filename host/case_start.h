#pragma once
// Whether the controller started the cases a call handed it. Its
// StartDownload (also the one a list report leads to) traps and logs a
// failed write of the cases' state: such cases were never queued for a
// worker, and their stored state is what an earlier run left.

#include <functional>
#include <string>

#include "engine/controller/ip_download_controller.h"

namespace brivo::host {

// Runs call, which hands cases to controller; false when a write of case
// states failed during it, with the database's words in failure when given.
bool CaseStartsWritten(clsIPDownloadController& controller, const std::function<void()>& call,
                       std::string* failure = nullptr);

// From now on, a case whose state the controller could not write at its
// end is told to onUnwritten with the database's words: such a case has no
// worker any more and would never end by itself. So is one it could not
// hand out for a full or read-only disk, which no later write gets past. A
// write that met a database server away is not told: the controller waits
// for the server.
void TellUnwrittenStates(clsIPDownloadController& controller,
                         std::function<void(const std::string& id, const std::string& reason)> onUnwritten);

}  // namespace brivo::host
