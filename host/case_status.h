#pragma once
// The words for a case's download state (CaseInfo.DownloadStatusID).

#include <string>

namespace brivo::host {

// "Waiting", "Paused", "Downloading", "Error", "Finished" in the host's
// language; the text itself for anything else.
std::string StatusText(const std::string& statusID);

// A state the engine leaves a case in at the end of a run: paused, error or finished.
bool IsFinalStatus(const std::string& statusID);

}  // namespace brivo::host
