#include "adapters/cn_office/cprs_server.h"

#include "adapters/cn_office/cprs_case_page.h"
#include "adapters/cn_office/cprs_documents.h"
#include "adapters/cn_office/cprs_picture.h"
#include "adapters/cn_office/cprs_result_list.h"
#include "adapters/cn_office/cprs_status_family.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsCPRSServer",
                          7,
                          ReLogin::kDropSession,
                          wtDownCited,
                          {"GetIPUrl", "GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus",
                           "DownPatentFamily", "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
                          FrontPage::kClassOwn,
                          true};

}  // namespace

clsCPRSServer::clsCPRSServer() : SiteServerBase(kClass) {}

std::optional<bool> clsCPRSServer::GetIPUrl() { return cprs::GetIPUrl(); }

std::optional<bool> clsCPRSServer::GetBasePage() { return cprs::GetBasePage(); }

void clsCPRSServer::GetIPList() { cprs::GetIPList_ResultList(m_ResultListPacing); }

void clsCPRSServer::DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) {
  switch (memberBit) {
    case wtDownBasicInf:
      cprs::DownBasicInf(lngCurWork, result);
      return;
    case wtDownAbstractPic:
      cprs::DownAbstractPic(lngCurWork, result, [this] { DownDocFrontPage(wtDownDocFrontPage); });
      return;
    case wtDownLawStatus:
      cprs::DownLawStatus(lngCurWork);
      return;
    case wtDownFamily:
      cprs::DownPatentFamily(lngCurWork);
      return;
    case wtDownDoc:
      cprs::DownDoc(lngCurWork, result, m_dicFrontPageFiles);
      return;
    case wtDownDocFrontPage:
      cprs::DownDocFrontPage(lngCurWork, m_dicFrontPageFiles, [this](int32_t bit) { DownDoc(bit); });
      return;
    default:
      SiteServerBase::DownBody(memberBit, lngCurWork, result);
  }
}

}  // namespace brivo::adapters
