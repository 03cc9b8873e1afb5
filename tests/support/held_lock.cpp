/*
 * Forks a child that takes a flock and keeps it until the parent lets go. One pipe brings back the
 * child's one-byte answer, the other keeps the child waiting; the destructor closes that second
 * pipe and then reaps the child.
 */
#include "tests/support/held_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

LockHeldElsewhere::LockHeldElsewhere(const std::string& path, int operation) {
  int ready[2];
  int release[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return;
  if (::pipe2(release, O_CLOEXEC) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return;
  }
  child_ = ::fork();
  if (child_ == 0) {
    // Only calls safe after a fork in a threaded process.
    ::close(ready[0]);
    ::close(release[1]);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const char locked = fd >= 0 && ::flock(fd, operation) == 0 ? 'y' : 'n';
    if (::write(ready[1], &locked, 1) != 1) ::_exit(1);
    char none = 0;
    // Blocks until the parent's write end closes; read then returns 0, and the child's exit drops
    // the lock.
    while (::read(release[0], &none, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  release_ = release[1];
  char locked = 'n';
  held_ = child_ > 0 && ::read(ready[0], &locked, 1) == 1 && locked == 'y';
  ::close(ready[0]);
}

LockHeldElsewhere::~LockHeldElsewhere() {
  if (release_ >= 0) ::close(release_);
  if (child_ > 0) {
    int status = 0;
    ::waitpid(child_, &status, 0);
  }
}

}  // namespace testsupport
