#include "engine/controller/worker_controller.h"

#include <chrono>

#include "bll/enums.h"
#include "common/clock.h"
#include "common/user.h"
#include "engine/controller/ip_download_controller.h"
#include "engine/controller/server_prog_id.h"
#include "engine/controller/thread_context.h"
#include "engine/runtime/case_cause.h"
#include "engine/runtime/memory_retry.h"
#include "engine/timers/fire_once_timers.h"
#include "platform/apartment/errors.h"
#include "platform/apartment/thread_id.h"
#include "platform/text/utf16.h"

namespace brivo {
namespace {

using controller::CurrentThreadContext;
using controller::LogDebug;

constexpr const char* kModule = "clsWorkerController";
constexpr int32_t kBeginWorkDelayMs = 1000;
constexpr int kMaxRetries = 3;
constexpr std::chrono::milliseconds kRetryPause{50};

std::string Bool(bool value) { return value ? "True" : "False"; }

const std::string kNoCause;

}  // namespace

clsWorkerController::~clsWorkerController() {
  m_Controller = {};
  m_SiteServer.reset();
  if (m_lngTimerID != 0) FireOnceTimers::ClearTimer(m_lngTimerID);
}

int32_t clsWorkerController::Init(apt::Proxy controller, const std::string& strBaseDirectory,
                                  const std::string& strAppName, const std::string& strVMBaseDirectory,
                                  const std::string& strUserID, const std::string& strLangCode,
                                  const std::string& strProxyIP, const std::string& strProxyPort) {
  m_Controller = std::move(controller);
  auto& ctx = CurrentThreadContext();
  ctx.g_Common =
      controller::CreateThreadCommon(strBaseDirectory, strAppName, strVMBaseDirectory, strUserID, strLangCode);
  runtime::LoadCauseTexts(*ctx.g_Common);
  ctx.g_strProxyIP = strProxyIP;
  ctx.g_strProxyPort = strProxyPort;
  return ThreadID();
}

void clsWorkerController::SetProxy(const std::string& strProxyIP, const std::string& strProxyPort) {
  auto& ctx = CurrentThreadContext();
  if (strProxyIP == ctx.g_strProxyIP && strProxyPort == ctx.g_strProxyPort) return;
  ctx.g_strProxyIP = strProxyIP;
  ctx.g_strProxyPort = strProxyPort;
  m_bProxyChanged = true;
}

void clsWorkerController::ChangeLanguage(const std::string& strLangCode) {
  const auto& common = CurrentThreadContext().g_Common;
  if (!common) com::Raise(com::kErrObjectNotSet, kModule);
  if (strLangCode == common->g_CurrentLangCode) return;
  common->g_CurrentLangCode = strLangCode;
  runtime::LoadCauseTexts(*common);
  m_bLangChanged = true;
}

void clsWorkerController::BeginWork(int32_t lngSite, const std::string& strQueryOrIPID, int32_t lngWorkType,
                                    apt::Proxy WebBrowserMain) {
  if (lngSite != m_lngSite) {
    m_lngSite = lngSite;
    m_bSiteChanged = true;
  }
  m_strQueryOrIPID = strQueryOrIPID;
  m_lngWorkType = lngWorkType;
  m_WebBrowserMain = std::move(WebBrowserMain);
  const auto& common = CurrentThreadContext().g_Common;
  LogDebug("BeginWork:ThreadID" + std::to_string(ThreadID()) + "g_Controller:" + Bool(!m_Controller) +
           " m_WebBrowserMain:" + Bool(!m_WebBrowserMain) +
           " g_Common.g_strBaseDirectory:" + (common ? common->g_strBaseDirectory : std::string()));
  // A timer pending from an earlier assignment would run DoWork twice.
  if (m_lngTimerID != 0) FireOnceTimers::ClearTimer(m_lngTimerID);
  m_lngTimerID = FireOnceTimers::AddTimer(shared_from_this(), kBeginWorkDelayMs);
}

apt::Proxy clsWorkerController::Adapter() const {
  if (!m_SiteServer) com::Raise(com::kErrObjectNotSet, kModule);
  return m_SiteServer->HostedObject();
}

// One step of DoWork; steps 3 to 7 may be run again after error 91.
void clsWorkerController::DoStep(int step) {
  auto& ctx = CurrentThreadContext();
  switch (step) {
    case 3:
      if (m_bSiteChanged) {
        m_bSiteChanged = false;
        m_SiteServer.reset();
      }
      break;
    case 4:
      if (!m_SiteServer) {
        // The holder is kept only once the adapter is created and
        // initialised: a half-initialised adapter is not reused.
        auto host = std::make_shared<apt::ThreadHost>();
        host->Create(modCommon::GetServerProgID(m_lngSite));
        const auto& common = ctx.g_Common;
        // Made here, so the adapter's reports run on this thread.
        const apt::Proxy self = apt::Proxy::Of(shared_from_this());
        host->HostedObject().Call<clsSiteServer>([&](clsSiteServer& a) {
          return a.Init(self, common->g_strBaseDirectory, common->g_strAppName,
                        common->g_strVMBaseDirectory, common->g_User ? common->g_User->ID : std::string(),
                        common->g_CurrentLangCode, ctx.g_strProxyIP, ctx.g_strProxyPort);
        });
        m_SiteServer = std::move(host);
      }
      break;
    case 5:
      if (m_bProxyChanged) {
        Adapter().Call<clsSiteServer>([&](clsSiteServer& a) { a.SetProxy(ctx.g_strProxyIP, ctx.g_strProxyPort); });
        m_bProxyChanged = false;
      }
      break;
    case 6:
      if (m_bLangChanged) {
        const std::string lang = ctx.g_Common->g_CurrentLangCode;
        Adapter().Call<clsSiteServer>([&](clsSiteServer& a) { a.ChangeLanguage(lang); });
        m_bLangChanged = false;
      }
      break;
    case 7: {
      const int32_t site = m_lngSite;
      const std::string id = m_strQueryOrIPID;
      const int32_t workType = m_lngWorkType;
      const apt::Proxy browser = m_WebBrowserMain;
      Adapter().Call<clsSiteServer>([&](clsSiteServer& a) { a.BeginWork(site, id, workType, browser); });
      m_Status = 2;
      break;
    }
    default:
      break;
  }
}

void clsWorkerController::DoWork() {
  m_lngTimerID = 0;
  if (m_lngSite == 0) {
    m_SiteServer.reset();
    m_Status = 1;
    LogDebug("ExitThread m_lngWorkType:" + std::to_string(m_lngWorkType) +
             "clsWorkerController:m_Status->" + std::to_string(m_Status));
    return;
  }
  int errTimes = 0;
  for (int step = 3; step <= 7;) {
    try {
      DoStep(step);
      ++step;
    } catch (...) {
      // Whatever failed (a thread that could not start included), the case
      // is reported as failed: no error leaves the timer callback.
      const com::ComError e = apt::ToComError(std::current_exception());
      // Its record may itself fail (memory that ran out): the report below
      // still goes, since the controller waits for it.
      const auto logged = [&](bool retried) {
        try {
          const auto& common = CurrentThreadContext().g_Common;
          const std::string errText = common ? common->GetErrString(&e, "DoWork", kModule) : e.Description();
          controller::LogAlways("THREAD:" + std::to_string(ThreadID()) + "\r\n" +
                                (retried ? "errTimes:" + std::to_string(errTimes) + "\r\n" : "") + errText);
        } catch (...) {
        }
      };
      if (e.Number() == com::kErrObjectNotSet && errTimes < kMaxRetries) {
        ++errTimes;
        logged(true);
        korm::CurrentClock().Sleep(kRetryPause);
        continue;
      }
      logged(false);
      // Memory that ran out, or a thread that could not start, is named
      // with it, in the run's words.
      const std::string& cause = runtime::IsResourceShort(e) ? runtime::CaseCause(e) : kNoCause;
      (void)runtime::SendWhileMemoryReturns(
          [&] {
            int32_t workType = m_lngWorkType;
            Report(m_lngSite, m_strQueryOrIPID, wtFailedCreateWorker, workType, cause);
          },
          [](const com::ComError& failure) { controller::LogError(failure, "DoWork", kModule); });
      return;
    }
  }
  LogDebug("m_lngWorkType:" + std::to_string(m_lngWorkType) + "clsWorkerController:m_Status->" +
           std::to_string(m_Status) + "strIPDicOrIPID" + m_strQueryOrIPID + "THREAD:" + std::to_string(ThreadID()));
}

void clsWorkerController::Report(int32_t lngSite, const std::string& strIPDicOrIPID, int32_t lngRet,
                                 int32_t& lngWorkType, const std::string& strStatus) {
  if (m_lngSite == 0) {
    lngWorkType = 0;
    return;
  }
  const int32_t thread = ThreadID();
  LogDebug("clsWorkerController:Report:strIPDicOrIPID" + strIPDicOrIPID + "THREAD:" + std::to_string(thread) +
           " lngWorkType:" + std::to_string(lngWorkType));
  int32_t answer = lngWorkType;
  m_Controller.Call<clsIPDownloadController>([&](clsIPDownloadController& c) {
    c.Report(lngSite, thread, strIPDicOrIPID, lngRet, answer, strStatus);
  });
  lngWorkType = answer;
  if (lngWorkType != wtReportStatus) m_Status = 8;
  LogDebug("m_lngWorkType:" + std::to_string(m_lngWorkType) + "clsWorkerController:m_Status->" +
           std::to_string(m_Status) + "THREAD:" + std::to_string(thread) + " lngWorkType:" +
           std::to_string(lngWorkType));
}

int32_t clsWorkerController::ThreadID() const { return apt::CurrentThreadId(); }

com::Variant clsWorkerController::Invoke(std::string_view name, const std::vector<com::Variant>& args) {
  if (text::EqualsIgnoreCase(name, "DoWork") && args.empty()) {
    DoWork();
    return {};
  }
  return com::Object::Invoke(name, args);
}

std::vector<com::MemberInfo> clsWorkerController::Members() const {
  return {{"Init", com::kInvokeFunction},       {"SetProxy", com::kInvokeFunction},
          {"ChangeLanguage", com::kInvokeFunction}, {"BeginWork", com::kInvokeFunction},
          {"DoWork", com::kInvokeFunction},     {"Report", com::kInvokeFunction},
          {"ThreadID", com::kInvokePropertyGet}};
}

}  // namespace brivo
