#include "host/case_write_lock.h"

#include <exception>

#include "dal/dialects/my_sql_database.h"
#include "engine/runtime/held_rows.h"
#include "host/interrupt_watch.h"
#include "host/lock_session.h"

namespace brivo::host {

void CaseWriteLock::OnLost(std::function<void()> lost) {
  std::unique_lock lock(mutex_);
  if (lost_->empty() || !locks_) {
    onLost_ = std::move(lost);
    return;
  }
  // Lost before anyone listened (while the cases were chosen).
  lock.unlock();
  if (lost) lost();
}

std::string CaseWriteLock::HoldCases(const std::vector<CaseToHold>& cases) {
  std::unique_lock lock(mutex_);
  checked_.wait(lock, [&] { return !checking_ && !holding_; });
  if (!lost_->empty()) return *lost_;
  if (!locks_) return {};
  DatabaseLocks* const locks = locks_;
  holding_ = true;
  lock.unlock();
  struct Done {
    CaseWriteLock& self;
    ~Done() {
      const std::lock_guard lock(self.mutex_);
      self.holding_ = false;
      self.checked_.notify_all();
    }
  } done{*this};
  return locks->HoldCases(cases);
}

bool CaseWriteLock::MayWrite() {
  std::unique_lock lock(mutex_);
  // The hold of the cases uses the lock sessions: the check waits for it.
  checked_.wait(lock, [&] { return !holding_; });
  if (checking_) {
    // The check under way answers for this write too.
    const uint64_t under = checks_;
    checked_.wait(lock, [&] { return checks_ != under; });
    return lost_->empty();
  }
  if (!lost_->empty()) return false;
  if (!locks_) return true;
  DatabaseLocks* const locks = locks_;
  checking_ = true;
  lock.unlock();
  std::string lost;
  try {
    lost = locks->Check();
  } catch (const std::exception& e) {  // no check may leave the others waiting
    lost = e.what();
  }
  lock.lock();
  checking_ = false;
  ++checks_;
  if (!lost.empty() && lost_->empty()) *lost_ = lost;
  const bool held = lost_->empty();
  std::function<void()> onLost = held ? nullptr : onLost_;
  if (!held) onLost_ = nullptr;
  checked_.notify_all();
  lock.unlock();
  if (onLost) onLost();
  return held;
}

bool CaseWriteLock::InQuestion() {
  const std::lock_guard lock(mutex_);
  return checking_ || !lost_->empty();
}

std::string CaseWriteLock::RowCondition(korm::dal::CRelationalDatabase& database) {
  // Only a server database is locked on the server.
  if (!dynamic_cast<korm::dal::CMySqlDatabase*>(&database)) return {};
  const std::string connStr = lock_detail::ConnectionStringOf(database);
  std::unique_lock lock(mutex_);
  checked_.wait(lock, [&] { return !checking_ && !holding_; });
  if (!lost_->empty()) return "1 = 0";
  return locks_ ? locks_->CaseRowCondition(connStr) : std::string();
}

bool CaseWriteLock::Detach() {
  std::unique_lock lock(mutex_);
  checked_.wait(lock, [&] { return !checking_ && !holding_; });
  locks_ = nullptr;
  onLost_ = nullptr;
  return lost_->empty();
}

GuardedCaseWrites::GuardedCaseWrites(DatabaseLocks& locks)
    : serverWaits_([] { return InterruptWatch::Signalled(); }), lock_(std::make_shared<CaseWriteLock>(locks)) {
  // Rows an earlier run of this process found held are not this run's.
  ForgetRowsHeld();
  SetCaseWriteGate(lock_);
}

GuardedCaseWrites::~GuardedCaseWrites() {
  // A worker that outlived the run's wait still writes nothing after a lost
  // lock; the next run sets its own gate.
  if (lock_->Detach()) SetCaseWriteGate(nullptr);
}

}  // namespace brivo::host
