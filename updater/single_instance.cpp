#include "updater/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "updater/program_folder.h"

namespace tarnex {

SingleInstance::SingleInstance(const std::string& lockFile) {
  const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

SingleInstance::~SingleInstance() {
  if (fd_ >= 0) ::close(fd_);
}

std::string UpdaterLockFile() { return FileSystem().BuildPath(ProgramFolder(), "tarnex.lock"); }

}  // namespace tarnex
