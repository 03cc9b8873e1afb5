/*
 * Opens a path without blocking, keeps the descriptor only when fstat shows a regular file, and
 * takes a flock by polling under a time bound. The type is judged on the open descriptor and not
 * on the path, so a rename in between cannot make the answer about another file. Both functions
 * leave the cause of a failure in why for the caller to report.
 */
#include "checker/file_access.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/clock/clock.h"

namespace brivo::check {

namespace {

constexpr std::chrono::milliseconds kLockRetry{50};

std::string NotRegular(mode_t mode) {
  const char* what = S_ISFIFO(mode)   ? "a FIFO"
                     : S_ISDIR(mode)  ? "a folder"
                     : S_ISSOCK(mode) ? "a socket"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                                      : "of an unknown type";
  return std::string("the path holds no regular file but ") + what;
}

}  // namespace

plat::UniqueFd OpenRegular(const std::string& path, int flags, std::string& why, bool* noFile) {
  if (noFile) *noFile = false;
  // For causes that mean the path holds no regular file; the other failures, such as a link or a
  // denied open, set why alone and leave noFile false.
  const auto none = [&](std::string text) {
    if (noFile) *noFile = true;
    why = std::move(text);
  };
  // Not blocking, which the open of a FIFO with no writer (or reader) would.
  plat::UniqueFd fd(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    const int err = errno;
    if (err == ELOOP && (flags & O_NOFOLLOW) != 0) {
      why = "the path is a link";
    } else if (err == ENXIO) {
      none(NotRegular(S_IFIFO));  // a FIFO no one reads, opened to write
    } else if (err == ENOENT || err == ENOTDIR) {
      none("the path holds no file");
    } else {
      why = std::string("it cannot be opened for ") + ((flags & O_ACCMODE) == O_RDONLY ? "reading: " : "writing: ") +
            std::strerror(err);
    }
    return {};
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    why = std::string("it cannot be looked at: ") + std::strerror(errno);
    return {};
  }
  if (!S_ISREG(st.st_mode)) {
    none(NotRegular(st.st_mode));
    return {};
  }
  const int status = ::fcntl(fd.get(), F_GETFL);
  // O_NONBLOCK served the open alone; it is cleared from the flags read back, so the others stay
  // as they were.
  if (status >= 0) ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

bool LockWithin(int fd, int operation, std::string& why) {
  clk::Clock& clock = clk::CurrentClock();
  const uint32_t start = clock.TickCount();
  for (;;) {
    if (::flock(fd, operation | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return true;  // no such locks here: none to wait for
    // Unsigned subtraction stays right when the tick count wraps: a start of 4294967290 and a
    // count of 10 give 16 ms.
    const auto waited = std::chrono::milliseconds(static_cast<uint32_t>(clock.TickCount() - start));
    if (waited >= kLockBound) break;
    // The last sleep is cut to what is left of the bound: after 1980 ms it is 20 ms, not 50.
    clock.Sleep(std::min(kLockRetry, kLockBound - waited));
  }
  why = "the file is held by another process: its lock was not had within " +
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kLockBound).count()) + " s";
  return false;
}

}  // namespace brivo::check
