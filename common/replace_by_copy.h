#pragma once
// Replacing an item by a copy, for a move that no rename can make (another
// file system): the copy is written under a new, short name of its own
// beside the target, flushed, and renamed over it, so the target is never
// seen half written and no link or other item already standing at a
// temporary name is ever opened or written through.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>

namespace korm {

// Copies `source` (a regular file, or a link as the link itself) beside
// `target` and renames the copy over it; then removes `source`. Returns 0, or
// the system error number of the step that failed (the copy is then gone,
// the source and the target left as they were).
int32_t ReplaceByCopy(const std::filesystem::path& source, const std::filesystem::path& target);

// Where tests reach the copy on one file system and make its writes fail.
struct CrossDeviceSeams {
  // Every move is taken as one onto another file system.
  bool everyMoveCrossesFileSystems = false;
  ssize_t (*write)(int fd, const void* data, size_t size) = nullptr;
};
CrossDeviceSeams& CrossDeviceSeamsForTests();

}  // namespace korm
