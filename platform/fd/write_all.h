#pragma once
// Writes every byte, going on after a signal or a short write.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace plat {

using WriteCall = ssize_t (*)(int fd, const void* data, size_t size);

// 0, or the errno of the write that failed (a full disk, a quota); a write
// that takes nothing is EIO. `write` stands in for the system's in tests.
int32_t WriteAll(int fd, const void* data, std::size_t size, WriteCall write = nullptr);

}  // namespace plat
