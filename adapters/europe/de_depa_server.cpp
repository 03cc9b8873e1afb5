#include "adapters/europe/de_depa_server.h"

#include "adapters/europe/de_family.h"
#include "adapters/europe/de_page_viewer.h"
#include "adapters/europe/de_result_lists.h"
#include "adapters/europe/de_search_case_page.h"
#include "adapters/europe/de_search_law_status.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsDE_DEPAServer",
                          51,
                          ReLogin::kFlagOnly,
                          wtDownCited,
                          {"DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
                          FrontPage::kCopyFirstPage};

}  // namespace

clsDE_DEPAServer::clsDE_DEPAServer() : SiteServerBase(kClass) {}

void clsDE_DEPAServer::GetIPList() { de::WalkSearchList(m_Pacing); }

void clsDE_DEPAServer::DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) {
  switch (memberBit) {
    case wtDownBasicInf:
      de::SearchDownBasicInf(lngCurWork, result);
      return;
    case wtDownLawStatus:
      de::SearchDownLawStatus(lngCurWork);
      return;
    case wtDownFamily:
      de::DownFamily(de::kSearchFamily, lngCurWork);
      return;
    case wtDownDoc:
      de::SearchDownDoc(lngCurWork, result);
      return;
    case wtDownAbstractPic:
      de::SearchDownAbstractPic(lngCurWork);
      return;
    default:
      SiteServerBase::DownBody(memberBit, lngCurWork, result);
  }
}

}  // namespace brivo::adapters
