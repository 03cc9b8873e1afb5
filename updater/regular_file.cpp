#include "updater/regular_file.h"

#include <fcntl.h>

#include <cerrno>
#include <string>

namespace tarnex {

korm::FileHandle OpenRegularForReading(int held, const struct stat& st) {
  if (held < 0 || !S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return {};
  }
  // An O_PATH descriptor cannot be read; its /proc name opens the very file
  // it holds (whose type never changes), never a name looked up again.
  const std::string self = "/proc/self/fd/" + std::to_string(held);
  return korm::FileHandle(::open(self.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

}  // namespace tarnex
