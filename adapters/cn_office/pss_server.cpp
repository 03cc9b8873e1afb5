#include "adapters/cn_office/pss_server.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsPSSServer",
                          2,
                          ReLogin::kDropSession,
                          0,
                          {"GetIPUrl", "GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus",
                           "DownPatentFamily", "DownDownPatentCiting", "DownDoc", "DownDocFrontPage", "Report"}};

}  // namespace

clsPSSServer::clsPSSServer() : SiteServerBase(kClass) {}

std::optional<bool> clsPSSServer::GetIPUrl() { return OptionalNotAvailable("GetIPUrl"); }

std::optional<bool> clsPSSServer::GetBasePage() { return OptionalNotAvailable("GetBasePage"); }

void clsPSSServer::Report(int32_t lngSite, const std::string& strIPDicOrIPID, int32_t lngRet, int32_t& lngWorkType,
                          const std::string& strStatus) {
  modCommon::OnOtherSiteReport(lngSite, strIPDicOrIPID, lngRet, lngWorkType, strStatus);
}

}  // namespace brivo::adapters
