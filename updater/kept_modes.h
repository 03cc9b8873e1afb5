#pragma once
// A file the update replaces keeps its owner and group, so the group's
// members can still run it; and, when the archive was made on Windows and
// carries no Unix mode for it, the mode it has (its execute bits above
// all), so an updated program stays runnable.

#include <cstdint>
#include <string>
#include <vector>

namespace tarnex {

// Gives each of `files` (relative paths below the open folder `unpacked`)
// the mode of the regular file at the same path below the open folder
// `client`, less set-ID bits and group or other write; a file the client
// does not have keeps the mode it was made with. No link on either side is
// followed. 0, or the system error of the first file that could not be
// changed, with its path in `failedAt`.
// Gives each regular file below the open folder `unpacked` that replaces a
// regular file at the same path below the open folder `client` that file's
// owner and group. No link on either side is followed. Where the system
// lets only root give a file away, an updater that is not root keeps what
// it may (the group, when it is a member). 0, or the system error of the
// first file that could not be changed, with its path in `failedAt`.
int32_t KeepReplacedOwners(int unpacked, int client, std::string& failedAt);

int32_t KeepReplacedModes(int unpacked, int client, const std::vector<std::string>& files, std::string& failedAt);

}  // namespace tarnex
