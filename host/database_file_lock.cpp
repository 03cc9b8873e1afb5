/*
 * Takes an exclusive flock on the database file itself, without waiting. The lock belongs to the
 * file, not its name, so runs reaching it by different paths still collide.
 */
#include "host/database_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "host/base_directory_lock.h"
#include "host/host_texts.h"

namespace brivo::host {

DatabaseFileLock::~DatabaseFileLock() {
  if (fd_ >= 0) close(fd_);  // frees the lock
}

DatabaseFileLock LockDatabaseFile(const std::string& file, const std::string& pathLockFile) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // No file yet means nothing to lock: the caller gets an empty lock, not an error.
    if (errno == ENOENT) return {};
    throw std::runtime_error(HostText("Host_CannotOpenDatabaseFile", {file, SystemReason(errno)}));
  }
  // Owns fd before the loop, so each throw below closes it.
  DatabaseFileLock lock(fd);
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) throw std::runtime_error(HostText("Host_CannotLock", {file, SystemReason(errno)}));
    // Without a holder's text from pathLockFile, the message says the file is held through another
    // path.
    const std::optional<std::string> holder = HeldLockFileText(pathLockFile);
    throw std::runtime_error(HostText(
        "Host_AnotherBrivoWorking",
        {HostText("Host_TheDatabaseFile") + " " + file, holder.value_or(HostText("Host_ThroughAnotherPath"))}));
  }
  return lock;
}

}  // namespace brivo::host
