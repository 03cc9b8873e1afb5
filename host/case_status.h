#pragma once
// The words for a case's download state (CaseInfo.DownloadStatusID).

#include <string>

namespace brivo::host {

// "Waiting", "Paused", "Downloading", "Error", "Finished" in the host's
// language; the text itself for anything else.
std::string StatusText(const std::string& statusID);

// The state brivo cases shows: a case left Downloading that no run of its
// user holds any more (told only by a server database) shows as
// "Interrupted", the next run taking it back.
std::string ListedStatusText(const std::string& statusID, bool noRunHolds);

// A state the engine leaves a case in at the end of a run: paused, error or finished.
bool IsFinalStatus(const std::string& statusID);

}  // namespace brivo::host
