#pragma once
// What names a process beyond its number: the boot of the machine it runs
// on and the moment it started. A host name or a process number alone can
// stand for another machine or another process (cloned machines share a
// name; numbers are reused), so a holder is judged by these instead.

#include <optional>
#include <string>
#include <sys/types.h>

namespace proc {

// This boot of this machine: "<machine-id>/<boot_id>". The boot ID is new
// at every boot and differs between machines of one name; the machine ID
// keeps two machines apart should a boot ID ever repeat. Empty when the
// system does not tell the boot ID.
std::string ThisBoot();

// The process ID space this process counts in ("pid:[4026531836]"); the
// initial space has the same name on every machine, so it only tells
// containers of one boot apart. Empty when the system does not tell.
std::string ThisProcessSpace();

// When process pid started, in clock ticks since boot; nothing when no such
// process is seen here.
std::optional<long long> ProcessStart(pid_t pid);

// Whether the process pid that started at start is gone in this process
// space: no process has that number, or the one that has it started at
// another time (the number was given again).
bool ProcessGone(pid_t pid, long long start);

}  // namespace proc
