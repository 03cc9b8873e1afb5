#pragma once
// Whether the controller started the cases a call handed it. Its
// StartDownload (also the one a list report leads to) traps and logs a
// failed write of the cases' state: such cases were never queued for a
// worker, and their stored state is what an earlier run left.

#include <functional>

#include "engine/controller/ip_download_controller.h"

namespace brivo::host {

// Runs call, which hands cases to controller; false when a write of case
// states failed during it.
bool CaseStartsWritten(clsIPDownloadController& controller, const std::function<void()>& call);

}  // namespace brivo::host
