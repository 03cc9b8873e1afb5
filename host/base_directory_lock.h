#pragma once
// One brivo at a time on a base directory for the commands that work its
// cases (download, list): a lock file in the base that the system frees
// when the holding process ends, however it ends.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace brivo::host {

class BaseDirectoryLock {
 public:
  BaseDirectoryLock(BaseDirectoryLock&& other) noexcept;
  BaseDirectoryLock& operator=(BaseDirectoryLock&&) = delete;
  BaseDirectoryLock(const BaseDirectoryLock&) = delete;
  BaseDirectoryLock& operator=(const BaseDirectoryLock&) = delete;
  ~BaseDirectoryLock();

 private:
  friend BaseDirectoryLock LockFile(const std::string& file, const std::string& what, const std::string& holder);
  explicit BaseDirectoryLock(int fd) : fd_(fd) {}
  int fd_ = -1;
  bool held_ = false;
};

// The lock file's path in a base directory.
std::string BaseDirectoryLockFile(const std::string& base);

// Takes the base directory for command ("download", "list") until the
// returned lock ends. Throws std::runtime_error naming the process (and its
// command) that holds it when another one does.
BaseDirectoryLock LockBaseDirectory(const std::string& base, std::string_view command);

// Takes the lock file file (made when missing) until the returned lock ends
// and writes holder into it. Throws std::runtime_error naming what the file
// guards and the holder written by the process that has it.
BaseDirectoryLock LockFile(const std::string& file, const std::string& what, const std::string& holder);

// The holder line a lock file keeps: the key of its text (a Host_Holder
// text) and its values, so each reader says it in its own language.
std::string HolderRecord(std::string_view key, std::initializer_list<std::string> values);

// The holder written in the lock file file while a process holds it, in
// this run's language; nothing when no process does or the file cannot be
// read.
std::optional<std::string> HeldLockFileText(const std::string& file);

}  // namespace brivo::host
