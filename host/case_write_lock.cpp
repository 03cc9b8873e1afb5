#include "host/case_write_lock.h"

namespace brivo::host {

void CaseWriteLock::OnLost(std::function<void()> lost) {
  const std::lock_guard lock(mutex_);
  onLost_ = std::move(lost);
}

bool CaseWriteLock::MayWrite() {
  const std::lock_guard lock(mutex_);
  if (!lost_->empty()) return false;
  if (!locks_) return true;
  *lost_ = locks_->Check();
  if (lost_->empty()) return true;
  if (onLost_) onLost_();
  return false;
}

bool CaseWriteLock::Detach() {
  const std::lock_guard lock(mutex_);
  locks_ = nullptr;
  onLost_ = nullptr;
  return lost_->empty();
}

GuardedCaseWrites::GuardedCaseWrites(DatabaseLocks& locks) : lock_(std::make_shared<CaseWriteLock>(locks)) {
  SetCaseWriteGate(lock_);
}

GuardedCaseWrites::~GuardedCaseWrites() {
  // A worker that outlived the run's wait still writes nothing after a lost
  // lock; the next run sets its own gate.
  if (lock_->Detach()) SetCaseWriteGate(nullptr);
}

}  // namespace brivo::host
