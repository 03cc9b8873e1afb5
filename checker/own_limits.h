#pragma once
// The bounds the checker puts on itself before it reads the file, and the
// stack the check runs on.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace brivo::check {

// Address space of memoryMiB; processor time of cpuSeconds (SIGXCPU then,
// SIGKILL a second later); no core file. False when the system refuses.
bool LimitSelf(int64_t memoryMiB, int64_t cpuSeconds);

// Runs work on a thread with a stack of stackBytes and waits for it; false
// when no such thread can be made.
bool RunOnStack(std::size_t stackBytes, const std::function<void()>& work);

}  // namespace brivo::check
