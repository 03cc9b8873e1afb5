#include "engine/controller/work_bookkeeping.h"

#include "bll/enums.h"
#include "common/date_time.h"
#include "engine/controller/site_server.h"
#include "engine/controller/thread_context.h"
#include "engine/runtime/adapter_state.h"
#include "engine/runtime/case_cause.h"
#include "platform/apartment/errors.h"
#include "platform/com/error.h"

namespace brivo::modCommon {
namespace {

std::string Today() { return korm::TimeStamp(korm::Now()).substr(0, 10); }

}  // namespace

bool ReportIPStausChanged(int32_t lngRet, const std::string& strIPID, int32_t lngWorkType,
                          const std::string& strStatus) {
  try {
    return DeliverReport(lngRet, strIPID, lngWorkType, strStatus);
  } catch (...) {
    const com::ComError e = apt::ToComError(std::current_exception());
    controller::LogErrorQuietly(e, "ReportIPStausChanged", "modCommon");
    return runtime::IsOutOfMemory(e);
  }
}

bool DeliverReport(int32_t lngRet, const std::string& strIPID, int32_t lngWorkType, const std::string& strStatus) {
  if (strIPID.empty()) return false;
  auto& s = ThreadAdapterState();
  const int32_t site = s.g_lngSite;
  s.g_Controller.Call<clsReportTarget>(
      [&](clsReportTarget& target) { target.Report(site, strIPID, lngRet, lngWorkType, strStatus); });
  if (lngWorkType == 0 || lngWorkType == wtStopWork) s.g_lngWorkType = lngWorkType;
  return !IsWorkStopped();
}

CaseInfo& CurrentCase(AdapterState& s) {
  if (!s.g_CaseInfo) com::Raise(com::kErrObjectNotSet, "modCommon");
  return *s.g_CaseInfo;
}

void AddErrInfo(int32_t lngWork, const std::string& strMsg) {
  if (!IsWorkRequested(lngWork)) return;
  CaseInfo& c = CurrentCase(ThreadAdapterState());
  c.setAttributeValue("ErrInfo",
                      com::Variant(c.getValueByAttribute("ErrInfo").ToString() + GetWorkName(lngWork) + ":" + strMsg +
                                   "\r\n"));
}

std::string GetWorkName(int32_t lngWork) {
  const auto& s = ThreadAdapterState();
  switch (lngWork) {
    case wtGetIPList: return s.WN_GetIPList;
    case wtDownBasicInf: return s.WN_DownBasicInf;
    case wtDownAbstractPic: return s.WN_DownAbstractPic;
    case wtDownLawStatus: return s.WN_DownLawStatus;
    case wtDownFamily: return s.WN_DownFamily;
    case wtDownCited: return s.WN_DownCited;
    case wtDownDoc: return s.WN_DownDoc;
    case wtDownDocFrontPage: return s.WN_DownDocFrontPage;
    case wtSaveHtmlPage: return s.WN_SaveHtmlPage;
    case wtDownXmlDoc: return s.WN_DownXmlDoc;
    default: return {};
  }
}

bool IsWorkRequested(int32_t lngWork) { return (ThreadAdapterState().g_lngWorkType & lngWork) != 0; }

void SetWorkDone(int32_t lngWork) {
  if (!IsWorkRequested(lngWork)) return;
  auto& s = ThreadAdapterState();
  s.g_ret |= lngWork & s.g_lngWorkType;
  if (!s.g_CaseInfo) return;
  auto& c = *s.g_CaseInfo;
  if ((lngWork & wtDownBasicInf) != 0) c.setAttributeValue("BaseInfUpdateDate", com::Variant(Today()));
  const auto changed = c.ChangedFields();
  if (changed && changed->Exists(com::Variant("LawStatusBeginDate")))
    c.setAttributeValue("LawStatusUpdateDate", com::Variant(Today()));
}

bool IsWorkDone(int32_t lngWork) {
  if (!IsWorkRequested(lngWork)) return true;
  return (ThreadAdapterState().g_ret & lngWork) != 0;
}

bool IsWorkStopped() {
  const int32_t work = ThreadAdapterState().g_lngWorkType;
  return work == 0 || work == wtStopWork;
}

}  // namespace brivo::modCommon
