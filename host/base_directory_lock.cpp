/*
 * Lets one process at a time work on a base directory, using an flock on a file whose content
 * tells others who holds it. LockFile takes the exclusive lock, then writes the record
 * HolderRecord built; the returned object keeps the descriptor, and its destruction ends the lock.
 * Whoever is refused, or merely asks through HeldLockFileText, reads that record and gets it
 * worded in its own run's texts. The lock decides, not the file's existence: the file stays behind
 * after release.
 */
#include "host/base_directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "host/base_directory_check.h"
#include "host/host_texts.h"

namespace brivo::host {
namespace {

// Takes at most 256 bytes from the start; a failed read gives an empty text, the same as an empty
// file.
std::string ReadHolder(int fd) {
  std::string text(256, '\0');
  const ssize_t n = pread(fd, text.data(), text.size(), 0);
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.pop_back();
  return text;
}

constexpr char kHolderKey[] = "Host_Holder";

// A holder record in this run's words; other text (an earlier version's
// line) as it stands.
std::string ShownHolder(const std::string& stored) {
  if (!stored.starts_with(kHolderKey) || stored.find('\t') == std::string::npos) return stored;
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (;;) {
    const std::size_t tab = stored.find('\t', from);
    fields.push_back(stored.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
    if (tab == std::string::npos) break;
    from = tab + 1;
  }
  std::string text = HostText(fields[0]);
  std::size_t at = 0;
  for (std::size_t i = 1; i < fields.size(); ++i) {
    // Searching resumes after the inserted value, so a "%s" inside a value is not filled by the
    // next one.
    at = text.find("%s", at);
    if (at == std::string::npos) break;
    text.replace(at, 2, fields[i]);
    at += fields[i].size();
  }
  return text;
}

// The record is empty between a holder's flock and its write, hence the separate text.
std::string HolderOrStarting(const std::string& text) {
  return text.empty() ? HostText("Host_ProcessStarting") : ShownHolder(text);
}

}  // namespace

std::optional<std::string> HeldLockFileText(const std::string& file) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text;
  int rc = 0;
  // Shared and non-blocking: it fails with EWOULDBLOCK only while someone holds the exclusive
  // lock.
  while ((rc = flock(fd, LOCK_SH | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0 && errno == EWOULDBLOCK) text = HolderOrStarting(ReadHolder(fd));
  close(fd);  // and the shared lock with it, when it was free
  return text;
}

// Joins key and values with tabs, the form ShownHolder splits: process 4711 running init gives
// "Host_HolderProcess", tab, "4711", tab, "init".
std::string HolderRecord(std::string_view key, std::initializer_list<std::string> values) {
  std::string record(key);
  for (std::string value : values) {
    // A blank stands for what would split the record.
    for (char& c : value)
      if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    record += '\t' + value;
  }
  return record;
}

std::string BaseDirectoryLockFile(const std::string& base) {
  return (std::filesystem::path(base) / "brivo.lock").string();
}

// The source gives up the descriptor, so its destructor neither empties the file nor frees the
// lock.
BaseDirectoryLock::BaseDirectoryLock(BaseDirectoryLock&& other) noexcept : fd_(other.fd_), held_(other.held_) {
  other.fd_ = -1;
  other.held_ = false;
}

BaseDirectoryLock::~BaseDirectoryLock() {
  if (fd_ < 0) return;
  // Emptied first, so a reader never names a process that has let go.
  if (held_) {
    [[maybe_unused]] const int truncated = ftruncate(fd_, 0);
  }
  close(fd_);  // frees the lock
}

BaseDirectoryLock LockBaseDirectory(const std::string& base, std::string_view command) {
  return LockFile(BaseDirectoryLockFile(base), base,
                  HolderRecord("Host_HolderProcess", {std::to_string(getpid()), std::string(command)}));
}

BaseDirectoryLock LockFile(const std::string& file, const std::string& what, const std::string& holder) {
  const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    const int cause = errno;
    if (const std::string line = FileSystemLineFor(file, cause); !line.empty())
      throw std::runtime_error(line);
    throw std::runtime_error(HostText("Host_CannotOpenLockFile", {file, SystemReason(cause)}));
  }
  // Owns fd from here, so every throw below closes it; held_ is still false, so a refused attempt
  // leaves the holder's record intact.
  BaseDirectoryLock lock(fd);
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) throw std::runtime_error(HostText("Host_CannotLock", {file, SystemReason(errno)}));
    const std::string other = ReadHolder(fd);
    throw std::runtime_error(HostText("Host_AnotherBrivoWorking", {what, HolderOrStarting(other)}));
  }
  lock.held_ = true;
  const std::string line = holder + "\n";
  // Emptied before writing, so a shorter record keeps no tail of a longer one.
  if (ftruncate(fd, 0) != 0 || pwrite(fd, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size())) {
    const int cause = errno;
    if (const std::string full = FileSystemLineFor(file, cause); !full.empty())
      throw std::runtime_error(full);
    throw std::runtime_error(HostText("Host_CannotWriteLockFile", {file, SystemReason(cause)}));
  }
  return lock;
}

}  // namespace brivo::host
