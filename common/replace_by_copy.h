#pragma once
// Replacing an item by a copy, for a move that no rename can make (another
// file system): the copy is written under a new, short name of its own
// beside the target, flushed, and renamed over it, so the target is never
// seen half written and no link or other item already standing at a
// temporary name is ever opened or written through. Both sides are named
// within folders held open, so no folder above them is looked up again.

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace korm {

// Copies `source` of folder `sourceDir` (a regular file, or a link as the
// link itself) beside `target` of folder `targetDir` and renames the copy
// over it; then removes `source`. Returns 0, or the system error number of
// the step that failed (the copy is then gone, the source and the target
// left as they were). Only the copy made here is ever removed: an item of
// a like name in the folder, whoever made it, stays.
int32_t ReplaceByCopyAt(int sourceDir, const std::string& source, int targetDir, const std::string& target);

// Where tests reach the copy on one file system and make its writes fail.
struct CrossDeviceSeams {
  // Every move is taken as one onto another file system.
  bool everyMoveCrossesFileSystems = false;
  ssize_t (*write)(int fd, const void* data, size_t size) = nullptr;
};
CrossDeviceSeams& CrossDeviceSeamsForTests();

}  // namespace korm
