#pragma once
// The engine's case-write gate for a run that holds database locks: before
// each of the engine's writes to case rows (a case's start, its state, the
// worker's final save, the final pause), on whichever engine thread, the
// run's locks are checked. A lost lock leaves the write out, so no case is
// started and no case another host holds now is touched, and is reported
// once.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/runtime/case_write_gate.h"
#include "host/database_lock.h"
#include "platform/db/server_wait.h"

namespace brivo::host {

class CaseWriteLock final : public CaseWriteGate {
 public:
  explicit CaseWriteLock(DatabaseLocks& locks) : locks_(&locks) {}

  // Called once, on the thread that found the lock lost (at once, on this
  // one, when it was lost already).
  void OnLost(std::function<void()> lost);
  // Why the run lost its lock, empty while it holds it; read it once the
  // run's engine ended.
  std::shared_ptr<const std::string> Lost() const { return lost_; }

  // The check runs on one thread at a time, outside the mutex (it may
  // wait for the server for a while); a thread that comes meanwhile takes
  // that check's answer.
  bool MayWrite() override;
  // Whether the run's hold is in question now: a check is under way (the
  // server may not answer) or the lock was lost. Never waits.
  bool InQuestion() override;
  // The run's locks' condition for a row of a server database
  // (DatabaseLocks::CaseRowCondition); none that holds once the lock was
  // lost. Waits for a check under way, never for the server.
  std::string RowCondition(korm::dal::CRelationalDatabase& database) override;
  // Holds the run's cases (DatabaseLocks::HoldCases) on the lock sessions,
  // never while a check uses them; the refusal, or why the lock was lost,
  // in one line; empty when every case is held.
  std::string HoldCases(const std::vector<CaseToHold>& cases);
  // Lets go of the locks and the handler: a write after this goes ahead
  // only when no lock was lost. True when none was. Waits for a check
  // under way.
  bool Detach();

 private:
  std::mutex mutex_;  // guards what follows, never held across a server round trip
  std::condition_variable checked_;
  bool checking_ = false;
  // The run's cases are being held on the lock sessions.
  bool holding_ = false;
  // Counts the checks done, so a waiter knows when the one it waited for ended.
  uint64_t checks_ = 0;
  DatabaseLocks* locks_;
  std::function<void()> onLost_;
  std::shared_ptr<std::string> lost_ = std::make_shared<std::string>();
};

// The engine's case-write gate on locks while this lives; it must outlive
// the engine's threads, and locks must outlive it.
class GuardedCaseWrites {
 public:
  explicit GuardedCaseWrites(DatabaseLocks& locks);
  ~GuardedCaseWrites();
  GuardedCaseWrites(const GuardedCaseWrites&) = delete;
  GuardedCaseWrites& operator=(const GuardedCaseWrites&) = delete;

  CaseWriteLock& Lock() { return *lock_; }

 private:
  // While the gate lives, the engine's sessions wait for a server that went
  // away as the locks do, until a signal comes.
  db::ServerWaits serverWaits_;
  std::shared_ptr<CaseWriteLock> lock_;
};

}  // namespace brivo::host
