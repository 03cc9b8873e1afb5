#pragma once
// The bounds the checker puts on itself before it reads the file, and the
// stack the check runs on.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace brivo::check {

// The bounds in force: those asked, or the smaller hard limit the process
// was started under (no bound is ever raised above one).
struct OwnLimits {
  bool set = false;  // false: the system refused one
  int64_t memoryMiB = 0;
  int64_t cpuSeconds = 0;
};

// Address space of memoryMiB; processor time of cpuSeconds (SIGXCPU then,
// SIGKILL a second later); no core file.
OwnLimits LimitSelf(int64_t memoryMiB, int64_t cpuSeconds);

// Runs work on a thread with a stack of stackBytes and waits for it; false
// when no such thread can be made.
bool RunOnStack(std::size_t stackBytes, const std::function<void()>& work);

}  // namespace brivo::check
