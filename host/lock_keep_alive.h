#pragma once
// Speaks on a run's lock sessions while it lives: the server ends a lock
// session idle for kLockSessionIdle (database_lock.h), so a run checks its
// locks (CaseWriteLock::MayWrite) every kLockKeepAlive on a thread of its
// own, however long a case or a pause takes. A lock found lost so is
// reported as any check reports it. Made as soon as the run holds its
// locks, so that a long selection of cases keeps them too: the checks
// share the lock sessions only with the engine's gate and the hold of the
// run's cases, which CaseWriteLock keeps apart.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/case_write_lock.h"

namespace brivo::host {

class LockKeepAlive {
 public:
  explicit LockKeepAlive(CaseWriteLock& lock,
                         std::chrono::milliseconds every = std::chrono::duration_cast<std::chrono::milliseconds>(
                             kLockKeepAlive));
  // Waits for a check under way.
  ~LockKeepAlive();
  LockKeepAlive(const LockKeepAlive&) = delete;
  LockKeepAlive& operator=(const LockKeepAlive&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace brivo::host
