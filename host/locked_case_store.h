#pragma once
// The download controller's database side for a run that holds database
// locks: each of the controller's writes (a case's start, its state, the
// final pause) first checks that the run still holds its locks. A lost lock
// leaves the write out, so no case is started and no case another host
// holds now is touched, and is reported once.

#include <functional>
#include <memory>
#include <string>

#include "engine/controller/case_status_store.h"
#include "engine/controller/ip_download_controller.h"
#include "host/database_lock.h"

namespace brivo::host {

class LockedCaseStore final : public CaseStatusStore {
 public:
  LockedCaseStore(CaseStatusStoreRef inner, DatabaseLocks& locks) : inner_(std::move(inner)), locks_(locks) {}

  // Called once, on the controller's thread, when a lock is found lost.
  void OnLost(std::function<void()> lost) { onLost_ = std::move(lost); }
  // Why the run lost its lock, empty while it holds it; readable after the
  // store (and the engine's state it holds) ended.
  std::shared_ptr<const std::string> Lost() const { return lost_; }

  std::string GuidLiteral(const std::string& value) override { return inner_->GuidLiteral(value); }
  void ExecuteSql(const std::string& sql) override;
  bool SaveStatus(const std::string& strIPID, const std::string& strStatus, bool bClearErrInfo) override;
  std::string MaxThreads(int32_t lngSite) override { return inner_->MaxThreads(lngSite); }

 private:
  bool Held();

  CaseStatusStoreRef inner_;
  DatabaseLocks& locks_;
  std::function<void()> onLost_;
  std::shared_ptr<std::string> lost_ = std::make_shared<std::string>();
};

// Puts a LockedCaseStore over the store of the initialised controller;
// locks outlive the controller.
std::shared_ptr<LockedCaseStore> GuardCaseWrites(clsIPDownloadController& controller, DatabaseLocks& locks);

}  // namespace brivo::host
