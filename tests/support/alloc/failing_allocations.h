#pragma once
// Allocations that fail on purpose, as they do when a process runs out of
// the memory it may take: the next n allocations made with operator new on
// the calling thread throw std::bad_alloc. Linking this replaces the
// program's operator new and delete (over malloc and free).

#include <cstddef>

namespace testsupport {

// The next n allocations on this thread fail, once `after` more have gone
// through; n = 0 ends a failing run. With atLeast, only allocations of at
// least that many bytes count and fail (those a process short of memory
// meets first), so that code which cannot fail (a library's destructor
// that allocates) keeps its small ones.
void FailNextAllocations(std::size_t n, std::size_t after = 0, std::size_t atLeast = 0) noexcept;
// Allocations of this thread that failed on purpose since the last call.
std::size_t FailedAllocations() noexcept;

}  // namespace testsupport
