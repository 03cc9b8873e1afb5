#include "updater/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "updater/program_folder.h"

namespace tarnex {

SingleInstance::SingleInstance(const std::string& lockFile) {
  korm::FileHandle file(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
  if (!file.valid()) {
    error_ = errno;
    return;
  }
  // Nothing is ever read or written through it: the lock is all it holds.
  if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
    file_ = std::move(file);
  } else if (errno != EWOULDBLOCK) {
    error_ = errno;
  }
}

std::string UpdaterLockFile() { return FileSystem().BuildPath(ProgramFolder(), kLockFileName); }

}  // namespace tarnex
