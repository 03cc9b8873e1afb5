#include "host/case_start.h"

#include <memory>
#include <string>
#include <utility>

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

 private:
  CaseStatusStoreRef inner_;
};

}  // namespace

bool CaseStartsWritten(clsIPDownloadController& controller, const std::function<void()>& call) {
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
  return !noting->failed;
}

}  // namespace brivo::host
