#pragma once
// One entry appended to a daily log file (UTF-16LE, the byte-order mark
// first in an empty file), as the file service appends bytes, with two
// differences a log needs: another writer's turn is awaited for a short,
// bounded time (through the process clock) instead of the entry being lost,
// and a file with more than one name is refused, never written or made
// writable.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korm {

// False when the entry was not written (nothing to write, the file refused
// or held past the wait). A new file gets `createMode` (less the umask, or
// as a default ACL of its folder has it).
bool AppendLogEntry(const std::string& file, const std::vector<uint8_t>& entry, mode_t createMode = 0666);

}  // namespace korm
