#include "adapters/europe/epo_server.h"

#include "adapters/europe/epo_case_page.h"
#include "adapters/europe/epo_clipping.h"
#include "adapters/europe/epo_documents.h"
#include "adapters/europe/epo_legal_status.h"
#include "adapters/europe/epo_list_walk.h"
#include "adapters/europe/epo_result_lists.h"
#include "adapters/europe/epo_site.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{epo::kClassName,
                          10,
                          ReLogin::kDropSession,
                          0,
                          {"DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage", "GetResultList"},
                          FrontPage::kCopyFirstPage};

}  // namespace

clsEPOServer::clsEPOServer() : SiteServerBase(kClass) {}

bool clsEPOServer::GetResultList(int32_t& lngCurWork, const std::string& strUrl, std::string& strResult) {
  epo::GetResultList(lngCurWork, strUrl, strResult);
  return false;
}

void clsEPOServer::GetIPList() {
  AdapterState& s = ThreadAdapterState();
  s.g_ret = wtFailedGetList;
  if (!s.g_WebBrowserMain) {
    const std::string site = s.g_Site ? s.g_Site->ID() : std::string();
    if (s.g_Common)
      runtime::Log(s.g_Common->GetErrString1("g_WebBrowserMain Is Nothing;SiteID:" + site +
                                                 ";QueryID:" + s.g_strQueryOrIPID,
                                             "GetIPList", kClass.name));
    return;
  }
  epo::WalkResults(m_ListPacing);
}

void clsEPOServer::DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) {
  switch (memberBit) {
    case wtDownBasicInf:
      epo::DownBasicInf(lngCurWork, result);
      return;
    case wtDownAbstractPic:
      epo::DownAbstractPic(lngCurWork, result);
      return;
    case wtDownLawStatus:
      epo::DownLawStatus(lngCurWork);
      return;
    case wtDownFamily:
      epo::DownPatentFamily(lngCurWork);
      return;
    case wtDownCited:
      epo::DownDownPatentCiting(lngCurWork);
      return;
    case wtDownDoc:
      epo::DownDoc(lngCurWork, result);
      return;
    default:
      SiteServerBase::DownBody(memberBit, lngCurWork, result);
  }
}

}  // namespace brivo::adapters
