#include "host/locked_case_store.h"

#include "platform/com/error.h"

namespace brivo::host {

bool LockedCaseStore::Held() {
  if (!lost_->empty()) return false;
  *lost_ = locks_.Check();
  if (lost_->empty()) return true;
  if (onLost_) onLost_();
  return false;
}

void LockedCaseStore::ExecuteSql(const std::string& sql) {
  // Left out, not failed: the controller then lets go of its queues and
  // workers as after a pause, and the run reports the lost lock itself.
  if (!Held()) return;
  inner_->ExecuteSql(sql);
}

bool LockedCaseStore::SaveStatus(const std::string& strIPID, const std::string& strStatus, bool bClearErrInfo) {
  return Held() && inner_->SaveStatus(strIPID, strStatus, bClearErrInfo);
}

std::shared_ptr<LockedCaseStore> GuardCaseWrites(clsIPDownloadController& controller, DatabaseLocks& locks) {
  if (!controller.Store()) com::Raise(com::kErrObjectNotSet, "brivo");
  auto store = std::make_shared<LockedCaseStore>(controller.Store(), locks);
  controller.SetStore(store);
  return store;
}

}  // namespace brivo::host
