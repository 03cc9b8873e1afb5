#include "host/case_start.h"

#include <memory>
#include <string>
#include <utility>

#include "bll/enums.h"
#include "engine/runtime/case_saving.h"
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
    try {
      inner_->ExecuteSql(sql);
    } catch (const com::ComError& e) {
      failed = true;
      if (reason.empty()) reason = e.Description();
      throw;
    } catch (...) {
      failed = true;
      throw;
    }
  }
  bool SaveStatus(const std::string& strIPID, const std::string& strStatus, bool bClearErrInfo) override {
    return inner_->SaveStatus(strIPID, strStatus, bClearErrInfo);
  }
  std::string MaxThreads(int32_t lngSite) override { return inner_->MaxThreads(lngSite); }

  bool failed = false;
  std::string reason;

 private:
  CaseStatusStoreRef inner_;
};

// The state the controller writes as it hands a case to a worker.
const std::string kHandedOut = std::to_string(ToInt(StatusEnum::Downloading));

// The controller's store for the rest of a run, telling of a case whose
// state it could not write.
class TellingStore final : public CaseStatusStore {
 public:
  TellingStore(CaseStatusStoreRef inner, std::function<void(const std::string&, const std::string&)> tell)
      : inner_(std::move(inner)), tell_(std::move(tell)) {}

  std::string GuidLiteral(const std::string& value) override { return inner_->GuidLiteral(value); }
  void ExecuteSql(const std::string& sql) override { inner_->ExecuteSql(sql); }
  bool SaveStatus(const std::string& strIPID, const std::string& strStatus, bool bClearErrInfo) override {
    const uint64_t awayBefore = db::ServerAwayFailures();
    const bool saved = inner_->SaveStatus(strIPID, strStatus, bClearErrInfo);
    if (saved || db::ServerAwayFailures() != awayBefore) return saved;
    const std::string reason = modCommon::LastSaveFailure();
    // A case not handed out stays queued, and the run's stall check ends
    // it as not started; one whose worker let go of it has nobody left. A
    // file system that takes no write stops every case alike: at once.
    if (strStatus != kHandedOut || SaysFileSystemFault(reason)) tell_(strIPID, reason);
    return saved;
  }
  std::string MaxThreads(int32_t lngSite) override { return inner_->MaxThreads(lngSite); }

 private:
  CaseStatusStoreRef inner_;
  std::function<void(const std::string&, const std::string&)> tell_;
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

void TellUnwrittenStates(clsIPDownloadController& controller,
                         std::function<void(const std::string& id, const std::string& reason)> onUnwritten) {
  const CaseStatusStoreRef inner = controller.Store();
  if (!inner) return;
  controller.SetStore(std::make_shared<TellingStore>(inner, std::move(onUnwritten)));
}

}  // namespace brivo::host
