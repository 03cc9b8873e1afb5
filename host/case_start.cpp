#include "host/case_start.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bll/enums.h"
#include "engine/runtime/case_saving.h"
#include "engine/runtime/file_system_faults.h"
#include "engine/runtime/held_rows.h"
#include "host/base_directory_check.h"
#include "platform/com/error.h"
#include "platform/db/errors.h"

namespace brivo::host {
namespace {

// The controller's store, noting a statement on case states that failed.
class NotingStore final : public CaseStatusStore {
 public:
  explicit NotingStore(CaseStatusStoreRef inner) : inner_(std::move(inner)) {}

  std::string GuidLiteral(const std::string& value) override { return inner_->GuidLiteral(value); }
  void ExecuteSql(const std::string& sql) override {
    Noting([&] { inner_->ExecuteSql(sql); });
  }
  std::vector<std::string> UpdateCases(const std::string& set, const std::string& where) override {
    return Noting([&] { return inner_->UpdateCases(set, where); });
  }
  bool SaveStatus(const std::string& strIPID, const std::string& strStatus,
                  const std::optional<std::string>& errInfo) override {
    return inner_->SaveStatus(strIPID, strStatus, errInfo);
  }
  std::string MaxThreads(int32_t lngSite) override { return inner_->MaxThreads(lngSite); }
  bool CaseGone(const std::string& strIPID) override { return inner_->CaseGone(strIPID); }
  void LeftHeld(const std::string& strIPID, bool started) override { inner_->LeftHeld(strIPID, started); }

  bool failed = false;
  std::string reason;

 private:
  template <class Write>
  auto Noting(Write write) -> decltype(write()) {
    try {
      return write();
    } catch (const com::ComError& e) {
      failed = true;
      if (reason.empty()) reason = e.Description();
      throw;
    } catch (...) {
      failed = true;
      throw;
    }
  }

  CaseStatusStoreRef inner_;
};

// The state the controller writes as it hands a case to a worker.
const std::string kHandedOut = std::to_string(ToInt(StatusEnum::Downloading));

// The controller's store for the rest of a run, telling of a case whose
// state it could not write (or whose row is gone), and handing out no further case once a write
// of the run met a file system that takes none: each case would meet it.
class TellingStore final : public CaseStatusStore {
 public:
  TellingStore(CaseStatusStoreRef inner, RunStateListener listener)
      : inner_(std::move(inner)),
        listener_(std::move(listener)),
        faultsBefore_(runtime::NotedFileSystemFaults().count) {}

  std::string GuidLiteral(const std::string& value) override { return inner_->GuidLiteral(value); }
  void ExecuteSql(const std::string& sql) override { inner_->ExecuteSql(sql); }
  std::vector<std::string> UpdateCases(const std::string& set, const std::string& where) override {
    return inner_->UpdateCases(set, where);
  }
  void LeftHeld(const std::string& strIPID, bool started) override {
    if (listener_.held) listener_.held(strIPID, started);
  }
  bool SaveStatus(const std::string& strIPID, const std::string& strStatus,
                  const std::optional<std::string>& errInfo) override {
    const bool handOut = strStatus == kHandedOut;
    if (handOut && !stopped_) {
      // A case's file that did not fit stops the run as its state would.
      if (const runtime::FileSystemFaults faults = runtime::NotedFileSystemFaults(); faults.count != faultsBefore_)
        StopStarting(faults.last);
    }
    // Not written: the case stays as it stands, and the controller keeps it
    // queued.
    if (handOut && stopped_) return false;
    const uint64_t awayBefore = db::ServerAwayFailures();
    const bool saved = inner_->SaveStatus(strIPID, strStatus, errInfo);
    if (saved) {
      if (handOut) handedOut_.insert(strIPID);
      return saved;
    }
    // A row another session holds: the controller leaves the case as it was.
    if (db::ServerAwayFailures() != awayBefore || RowLeftHeld(strIPID)) return saved;
    if (inner_->CaseGone(strIPID)) {
      if (listener_.deleted) listener_.deleted(strIPID);
      return saved;
    }
    const std::string reason = modCommon::LastSaveFailure();
    // One whose worker let go of it has nobody left; a case not handed out
    // stays queued, and the run's stall check ends it.
    if (!handOut && listener_.unwritten) listener_.unwritten(strIPID, reason);
    if (SaysFileSystemFault(reason)) StopStarting(reason);
    return saved;
  }
  std::string MaxThreads(int32_t lngSite) override { return inner_->MaxThreads(lngSite); }
  bool CaseGone(const std::string& strIPID) override { return inner_->CaseGone(strIPID); }

 private:
  void StopStarting(const std::string& reason) {
    if (stopped_ || !listener_.noMoreStarts) return;
    stopped_ = true;
    listener_.noMoreStarts(reason, handedOut_);
  }

  CaseStatusStoreRef inner_;
  RunStateListener listener_;
  uint64_t faultsBefore_;
  std::set<std::string> handedOut_;
  bool stopped_ = false;
};

}  // namespace

bool CaseStartsWritten(clsIPDownloadController& controller, const std::function<void()>& call,
                       std::string* failure) {
  const CaseStatusStoreRef inner = controller.Store();
  if (!inner) {
    call();
    return true;
  }
  const auto noting = std::make_shared<NotingStore>(inner);
  controller.SetStore(noting);
  struct Restore {
    clsIPDownloadController& controller;
    const CaseStatusStoreRef& inner;
    ~Restore() { controller.SetStore(inner); }
  } restore{controller, inner};
  call();
  if (failure) *failure = noting->reason;
  return !noting->failed;
}

void TellRunStates(clsIPDownloadController& controller, RunStateListener listener) {
  const CaseStatusStoreRef inner = controller.Store();
  if (!inner) return;
  controller.SetStore(std::make_shared<TellingStore>(inner, std::move(listener)));
}

}  // namespace brivo::host
