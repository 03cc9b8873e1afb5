#pragma once
// A SQLite database file held by the file itself: a BSD flock on a
// descriptor of our own on the file, kept for the run's life. Every path
// and hard link to the file meets there, whatever the process's user or
// temporary folder, and it leaves no file behind. SQLite's own locks are
// POSIX record locks, which on Linux neither see a flock nor drop it when
// SQLite closes its own descriptors of the file.

#include <string>

namespace brivo::host {

class DatabaseFileLock {
 public:
  DatabaseFileLock() = default;
  DatabaseFileLock(DatabaseFileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  DatabaseFileLock& operator=(DatabaseFileLock&&) = delete;
  DatabaseFileLock(const DatabaseFileLock&) = delete;
  DatabaseFileLock& operator=(const DatabaseFileLock&) = delete;
  ~DatabaseFileLock();

 private:
  friend DatabaseFileLock LockDatabaseFile(const std::string& file, const std::string& pathLockFile);
  explicit DatabaseFileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Holds the database file file (a file not there yet is not held) until the
// returned lock ends. Throws std::runtime_error, in one line naming the
// file, when another process holds it: with the holder written in
// pathLockFile, the lock file beside file, when that process holds it too
// (it reached the file by the same path), else as held through another
// path to the same file.
DatabaseFileLock LockDatabaseFile(const std::string& file, const std::string& pathLockFile);

}  // namespace brivo::host
