#pragma once
// An adapter thread's state on the test's own thread: a context object in a
// temporary base directory, a current case, the localized texts the frame
// writes (as short markers), and a controller that records every report
// and answers with the work type a test sets. The test thread is an
// apartment, so proxies to objects made here are called directly.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "adapters/frame/register_adapters.h"
#include "adapters/frame/site_server_base.h"
#include "engine/adapter_runtime.h"
#include "platform/apartment/scoped_apartment.h"
#include "platform/com/class_registry.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_file.h"
#include "tests/support/temp_dir.h"

namespace adaptertest {

struct ReportRecord {
  int32_t site;
  std::string id;
  int32_t ret;
  int32_t workType;
  std::string status;
};

class RecordingController : public brivo::clsReportTarget {
 public:
  static constexpr int32_t wtStopWork = brivo::wtStopWork;
  std::string TypeName() const override { return "clsWorkerController"; }
  void Report(int32_t lngSite, const std::string& strIPDicOrIPID, int32_t lngRet, int32_t& lngWorkType,
              const std::string& strStatus) override {
    reports.push_back({lngSite, strIPDicOrIPID, lngRet, lngWorkType, strStatus});
    if (answer) lngWorkType = *answer;
    if (answerTo && strStatus == *answerTo) lngWorkType = wtStopWork;
  }
  std::vector<ReportRecord> reports;
  std::optional<int32_t> answer;  // the work type sent back; unchanged when unset
  std::optional<std::string> answerTo;  // the status text answered with a stop
};

// A new adapter object of the class, by its ProgID.
inline std::shared_ptr<brivo::adapters::SiteServerBase> CreateAdapter(const std::string& className) {
  return std::dynamic_pointer_cast<brivo::adapters::SiteServerBase>(com::CreateObject("BrivoServer." + className));
}

// Calls the Down member of memberBit.
inline bool CallDownMember(brivo::clsSiteServer& a, int32_t memberBit, int32_t lngCurWork) {
  switch (memberBit) {
    case brivo::wtDownBasicInf: return a.DownBasicInf(lngCurWork);
    case brivo::wtDownAbstractPic: return a.DownAbstractPic(lngCurWork);
    case brivo::wtDownLawStatus: return a.DownLawStatus(lngCurWork);
    case brivo::wtDownFamily: return a.DownPatentFamily(lngCurWork);
    case brivo::wtDownCited: return a.DownDownPatentCiting(lngCurWork);
    case brivo::wtDownDoc: return a.DownDoc(lngCurWork);
    case brivo::wtDownDocFrontPage: return a.DownDocFrontPage(lngCurWork);
    default: throw std::logic_error("no Down member for bit " + std::to_string(memberBit));
  }
}

// Fills the texts the frame writes with markers: "[WN_DownDoc]", ...
inline void MarkTexts(brivo::AdapterState& s) {
#define ADAPTERTEST_MARK(key) s.key = "[" #key "]";
  BRIVO_ENGINE_TEXT_KEYS(ADAPTERTEST_MARK)
#undef ADAPTERTEST_MARK
}

class AdapterThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    brivo::adapters::RegisterAdapterClasses();
    brivo::ResetThreadAdapterState();
    auto& s = state();
    s.g_Common = korm::CreateCommonMain(dir.path(), "App", dir.path());
    s.g_Common->g_UnAttendedExecution = true;
    s.g_CaseInfo = std::make_shared<brivo::CaseInfo>();
    s.g_CaseInfo->SetID("{00000000-0000-0000-0000-00000000000A}");
    s.g_strQueryOrIPID = s.g_CaseInfo->ID();
    s.g_Controller = apt::Proxy::Of(controller);
    MarkTexts(s);
  }
  void TearDown() override { brivo::ResetThreadAdapterState(); }

  static brivo::AdapterState& state() { return brivo::ThreadAdapterState(); }
  static brivo::CaseInfo& currentCase() { return *state().g_CaseInfo; }
  std::string Log() const { return testsupport::ReadRunLog(dir.path(), "BrivoServer"); }
  static std::shared_ptr<brivo::adapters::SiteServerBase> Create(const std::string& className) {
    return CreateAdapter(className);
  }

  testsupport::TempDir dir;
  testsupport::FakeClock clock;
  testsupport::ScopedClock scoped{clock};
  apt::ScopedApartment apartment;
  std::shared_ptr<RecordingController> controller = std::make_shared<RecordingController>();
};

inline size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + part.size())) ++n;
  return n;
}

}  // namespace adaptertest
