#pragma once
// An archive made on Windows carries no Unix mode for its files: a file the
// update replaces then keeps the mode it has (its execute bits above all),
// so an updated program stays runnable.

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
int32_t KeepReplacedModes(int unpacked, int client, const std::vector<std::string>& files, std::string& failedAt);

}  // namespace tarnex
