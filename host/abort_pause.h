#pragma once
// The last step of a run ended by a second Ctrl-C: the user's cases still
// marked as downloading are paused, so none is left "Downloading" with no
// run behind it until the next run repairs it. A run holds the user's
// database lock, so those cases are its own.

#include <string>

namespace brivo::host {

// Opens base's database on the calling thread (a thread of its own: the
// run's threads may be busy) and pauses user's downloading cases.
void PauseDownloadingCases(const std::string& base, const std::string& user);

}  // namespace brivo::host
