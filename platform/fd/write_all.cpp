#include "platform/fd/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace plat {

int32_t WriteAll(int fd, const void* data, std::size_t size, WriteCall write) {
  const auto* next = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write ? write(fd, next, size) : ::write(fd, next, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    next += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace plat
