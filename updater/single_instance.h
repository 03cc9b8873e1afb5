#pragma once
// One updater at a time: an exclusive lock on a file beside the program,
// held for the life of the object and released by the system when the
// process ends, however it ends.

#include <string>

#include "common/file_handle.h"

namespace tarnex {

class SingleInstance {
 public:
  explicit SingleInstance(const std::string& lockFile);

  // False when another holder has the lock or the file cannot be locked.
  bool Acquired() const { return file_.valid(); }
  // Why the lock file could not be opened or locked (0 when another holds
  // the lock, or when it was acquired).
  int Error() const { return error_; }

 private:
  korm::FileHandle file_;
  int error_ = 0;
};

inline constexpr const char* kLockFileName = "tarnex.lock";

// The lock file of the updater in its program folder.
std::string UpdaterLockFile();

}  // namespace tarnex
