// Raw handles, whole-file loading and byte writing of clsFileSystem.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "common/clock.h"
#include "common/file_handle.h"
#include "common/file_system.h"
#include "common/log_append.h"
#include "platform/fd/write_all.h"
#include "platform/com/error.h"

namespace korm {
namespace {

bool ReadAll(int fd, uint8_t* data, size_t size) {
  off_t offset = 0;
  while (size > 0) {
    const ssize_t n = ::pread(fd, data, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    offset += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// What a handle may be opened on: a regular file named by the path itself.
// Writes never go through a link (nor make a file where one points), and
// nothing waits on a FIFO or device standing at the name.
constexpr int kOpenFlags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// A read-only file of our own is made writable before it is opened for
// writing; the mode is changed on the file opened, never through a link,
// and never on a file with other names, whose mode is theirs too.
void ResetReadOnly(const std::string& path) {
  const FileHandle fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | kOpenFlags));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      st.st_nlink > 1)
    return;
  if (!(st.st_mode & S_IWUSR)) ::fchmod(fd.get(), (st.st_mode & 07777) | S_IWUSR);
}

// How long a log entry waits for another writer's turn: an append holds the
// lock only while it writes one entry.
constexpr int kLogLockTries = 50;
constexpr std::chrono::milliseconds kLogLockPause{20};

struct OpenRules {
  bool waitForLock = false;  // else a lock held elsewhere fails the open at once
  bool singleName = false;   // refuse a file with more than one link
  mode_t createMode = 0666;  // of a file the open makes
};

bool Lock(int fd, int lock, bool wait) {
  for (int tries = 0;; ++tries) {
    if (::flock(fd, lock | LOCK_NB) == 0) return true;
    if (!wait || errno != EWOULDBLOCK || tries + 1 >= kLogLockTries) return false;
    CurrentClock().Sleep(kLogLockPause);
  }
}

int32_t OpenFileHandle(const std::string& path, int32_t lngMode, const OpenRules& rules) {
  if (lngMode != kHandleRead) ResetReadOnly(path);
  int flags = 0;
  int lock = 0;
  switch (lngMode) {
    case kHandleRead: flags = O_RDONLY; lock = LOCK_SH; break;
    case kHandleWrite: flags = O_WRONLY | O_CREAT | O_NOFOLLOW; lock = LOCK_EX; break;
    case kHandleAppend: flags = O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW; lock = LOCK_EX; break;
    default: return -1;
  }
  FileHandle fd(::open(path.c_str(), flags | kOpenFlags, rules.createMode));
  if (!fd.valid()) return -1;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  if (rules.singleName && st.st_nlink > 1) return -1;
  if (::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0) return -1;
  // Sharing: readers share with readers; a writer shares with no one.
  if (!Lock(fd.get(), lock, rules.waitForLock)) return -1;
  // Emptied only once the lock is held, so a refused writer destroys nothing.
  if (lngMode == kHandleWrite && ::ftruncate(fd.get(), 0) != 0) return -1;
  return fd.release();
}

// The byte-order mark (with `unicode`, into an empty file), the bytes, and a flush.
bool WriteToHandle(int fd, const std::vector<uint8_t>& bytes, bool unicode) {
  struct stat st {};
  if (unicode && ::fstat(fd, &st) == 0 && st.st_size == 0) {
    static constexpr uint8_t kBom[] = {0xFF, 0xFE};
    plat::WriteAll(fd, kBom, sizeof kBom);
  }
  const int32_t error = plat::WriteAll(fd, bytes.data(), bytes.size());
  ::fsync(fd);
  // The caller may name the cause (a full disk) by errno.
  if (error != 0) errno = error;
  return error == 0;
}

}  // namespace

int32_t clsFileSystem::GetFileHandle(std::string_view Filename, int32_t lngMode) const {
  // Nothing waits: a file another holds fails the open at once.
  return OpenFileHandle(std::string(Filename), lngMode, {});
}

com::ObjectRef clsFileSystem::LoadPicture(std::string_view /*strFileName*/) const { return nullptr; }

std::shared_ptr<MemoryStream> clsFileSystem::StreamFromBytes(std::vector<uint8_t>* bytes) {
  if (bytes == nullptr) return std::make_shared<MemoryStream>();
  if (bytes->empty()) return nullptr;
  return std::make_shared<MemoryStream>(std::move(*bytes));
}

std::shared_ptr<MemoryStream> clsFileSystem::LoadFileToStream(std::string_view strFileName) const {
  FileHandle fd(GetFileHandle(strFileName, kHandleRead));
  if (!fd.valid()) return nullptr;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return nullptr;
  if (st.st_size == 0) com::Raise(com::kErrSubscriptOutOfRange, "clsFileSystem.LoadFileToStream");
  std::vector<uint8_t> buffer(static_cast<size_t>(st.st_size));
  if (!ReadAll(fd.get(), buffer.data(), buffer.size())) return nullptr;
  return StreamFromBytes(&buffer);
}

bool clsFileSystem::WriteBytesToFile(std::string_view strFileName, const std::vector<uint8_t>& Buffer, bool bAppand,
                                     bool bUnicode) const {
  // An empty buffer raises before the file is opened, so no empty file is left behind.
  if (Buffer.empty()) com::Raise(com::kErrSubscriptOutOfRange, "clsFileSystem.WriteBytesToFile");
  FileHandle fd(GetFileHandle(strFileName, bAppand ? kHandleAppend : kHandleWrite));
  return fd.valid() && WriteToHandle(fd.get(), Buffer, bUnicode);
}

bool AppendLogEntry(const std::string& file, const std::vector<uint8_t>& entry, mode_t createMode) {
  if (entry.empty()) return false;
  // A writer of another process holds the log only for one entry, so its
  // turn is awaited rather than the entry lost; a file with other names (a
  // hard link to someone's file) is no log of ours.
  FileHandle fd(
      OpenFileHandle(file, kHandleAppend, {.waitForLock = true, .singleName = true, .createMode = createMode}));
  return fd.valid() && WriteToHandle(fd.get(), entry, true);
}

}  // namespace korm
