#include "engine/controller/other_site.h"

#include "bll/enums.h"
#include "common/user.h"
#include "engine/controller/server_prog_id.h"
#include "engine/controller/site_server.h"
#include "engine/controller/work_bookkeeping.h"
#include "engine/runtime/adapter_state.h"
#include "platform/apartment/thread_host.h"
#include "platform/com/error.h"

namespace brivo::modCommon {
namespace {

// Final reports taken on this thread: a helper run that added none ended
// without telling what it did.
thread_local uint64_t t_finalReports = 0;

}  // namespace

void BeginOtherSite(int32_t lngSite, int32_t lngWorkType, const std::shared_ptr<com::Object>& parent) {
  auto& s = ThreadAdapterState();
  if (!s.g_OtherSite) {
    auto host = std::make_shared<apt::ThreadHost>();
    host->Create(GetServerProgID(lngSite));
    const apt::Proxy self = apt::Proxy::Of(parent);
    const auto& common = s.g_Common;
    host->HostedObject().Call<clsSiteServer>([&](clsSiteServer& helper) {
      return helper.Init(self, common->g_strBaseDirectory, common->g_strAppName, common->g_strVMBaseDirectory,
                         common->g_User ? common->g_User->ID : std::string(), common->g_CurrentLangCode,
                         s.g_strProxyIP, s.g_strProxyPort);
    });
    // Kept only once initialised: a half-initialised helper is not reused.
    s.g_OtherSite = std::move(host);
  }
  const std::string id = s.g_strQueryOrIPID;
  // Only the helper's final report tells that it finished: one that raises
  // or never comes leaves the run failed.
  s.g_bOtherSiteDone = false;
  const uint64_t reportsBefore = t_finalReports;
  s.g_OtherSite->HostedObject().Call<clsSiteServer>(
      [&](clsSiteServer& helper) { helper.BeginWork(lngSite, id, lngWorkType); });
  if (t_finalReports == reportsBefore) com::Raise(com::kObjectErrorBase, "modCommon", s.Err_Download);
}

void OnOtherSiteReport(int32_t lngSite, const std::string& /*strIPDicOrIPID*/, int32_t lngRet, int32_t& lngWorkType,
                       const std::string& strStatus) {
  auto& s = ThreadAdapterState();
  if (lngSite != kOtherSiteFinal) {
    // A pause or stop answered to the report holds for the helper too.
    ReportIPStausChanged(0, s.g_strQueryOrIPID, lngWorkType, strStatus);
    if (IsWorkStopped()) lngWorkType = s.g_lngWorkType;
    return;
  }
  CaseInfo& c = CurrentCase(s);
  // Read first: a report whose status is no number fails and sets nothing.
  const int32_t n = strStatus.empty() ? 0 : com::Variant(strStatus).ToInt32();
  s.g_bOtherSiteDone = (lngWorkType & wtGetOneIPAll) == (lngRet & wtGetOneIPAll);
  SetWorkDone(lngWorkType & wtGetOneIPAll);
  ++t_finalReports;
  if (strStatus.empty()) return;
  const struct {
    int32_t bit;
    int shift;
    const char* column;
  } fields[] = {{wtDownAbstractPic, 0, "APicStatusID"}, {wtDownDocFrontPage, 2, "DocFStatusID"},
                {wtDownDoc, 4, "DocStatusID"}};
  for (const auto& f : fields) {
    if ((lngWorkType & f.bit) == 0) continue;
    const int32_t status = (n >> f.shift) & 3;
    c.setAttributeValue(f.column, com::Variant(std::to_string(status)));
    if (status == 3) AddErrInfo(f.bit, s.Err_Download);
  }
}

}  // namespace brivo::modCommon
