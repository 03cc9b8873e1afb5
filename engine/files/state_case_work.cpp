#include "engine/files/mod_common_files.h"

#include "bll/enums.h"
#include "engine/files/pdf_builders.h"

#include "engine/files/case_files.h"
#include "engine/files/case_work.h"
#include "engine/runtime/adapter_state.h"
#include "engine/runtime/fetch.h"
#include "engine/runtime/file_write_failure.h"
#include "engine/runtime/session.h"
#include "engine/controller/work_bookkeeping.h"
#include "platform/com/error.h"

namespace brivo::modCommon {
namespace {

// The case-file procedures' view of the thread: its work bookkeeping, texts
// and HTTP session.
class StateCaseWork final : public CaseWork {
 public:
  explicit StateCaseWork(AdapterState& state) : state_(state) {}

  int32_t RequestedWork() const override { return state_.g_lngWorkType; }
  bool IsWorkRequested(int32_t bits) const override { return modCommon::IsWorkRequested(bits); }
  bool IsWorkDone(int32_t bit) const override { return modCommon::IsWorkDone(bit); }
  void SetWorkDone(int32_t bits) override { modCommon::SetWorkDone(bits); }
  void AddErrInfo(int32_t bit, const std::string& text) override { modCommon::AddErrInfo(bit, text); }
  std::string GetWorkName(int32_t bit) const override { return modCommon::GetWorkName(bit); }
  std::string Text(const std::string& key) const override {
#define BRIVO_FILES_TEXT(k) \
  if (key == #k) return state_.k;
    BRIVO_ENGINE_TEXT_KEYS(BRIVO_FILES_TEXT)
#undef BRIVO_FILES_TEXT
    return {};
  }
  void FileNotWritten(int32_t bit, const std::string& file, int32_t cause) override {
    modCommon::AddFileWriteFailure(bit, file, cause);
  }
  bool ReportStatus(const std::string& status) override {
    return modCommon::ReportIPStausChanged(0, state_.g_strQueryOrIPID, wtReportStatus, status);
  }
  std::span<const uint8_t> ResponseBody() const override {
    return state_.g_Http ? std::span<const uint8_t>(state_.g_Http->ResponseBody()) : std::span<const uint8_t>();
  }
  CachedFileCheck CachedFileChecker() const override { return state_.g_CachedFileCheck; }
  bool GetPageData(int32_t lngCurWork, const std::string& strUrl, const std::string& strFile,
                   const std::string& strMethod, const std::string& strPostData,
                   const com::Dictionary* reqDic) override {
    return modCommon::GetPageData(lngCurWork, strUrl, strFile, strMethod, strPostData, reqDic, nullptr);
  }

 private:
  AdapterState& state_;
};

// Runs a procedure on the thread's current case; the settings are the
// state's own.
template <class F>
auto OnCurrentCase(F&& f) {
  AdapterState& state = ThreadAdapterState();
  if (!state.g_CaseInfo) com::Raise(com::kErrObjectNotSet, "modCommon");
  const DownloadSettings& settings = state.g_DownloadSettings;
  StateCaseWork work(state);
  CaseFilesJob job{settings, *state.g_CaseInfo, state.g_lngSite, work, ThreadPdf(state), ThreadGdi(state)};
  return f(job);
}

}  // namespace

bool SaveHtmlPage(const std::string& strHtml) {
  return OnCurrentCase([&](CaseFilesJob& job) { return brivo::SaveHtmlPage(job, strHtml); });
}

bool SaveHtmlPageBytes(const std::vector<uint8_t>& page) {
  return OnCurrentCase([&](CaseFilesJob& job) { return brivo::SaveHtmlPage(job, "", &page); });
}

bool DownAbstractPic(const std::string& strUrl, int32_t lngCurWork, const std::string& strExt,
                     const std::string& strMethod, const std::string& strPostData, const com::Dictionary* reqDic) {
  return OnCurrentCase([&](CaseFilesJob& job) {
    return brivo::DownAbstractPic(job, strUrl, lngCurWork, strExt, strMethod, strPostData, reqDic);
  });
}

void PreGetDoc() {
  OnCurrentCase([](CaseFilesJob& job) {
    brivo::PreGetDoc(job);
    return true;
  });
}

}  // namespace brivo::modCommon
