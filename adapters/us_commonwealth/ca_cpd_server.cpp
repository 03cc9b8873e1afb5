#include "adapters/us_commonwealth/ca_cpd_server.h"

#include "adapters/us_commonwealth/ca_cpd_case_page.h"
#include "adapters/us_commonwealth/ca_cpd_documents.h"
#include "adapters/us_commonwealth/ca_cpd_lists.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsCA_CPDServer",
                          40,
                          ReLogin::kFlagOnly,
                          wtDownFamily | wtDownCited,
                          {"DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
                          FrontPage::kCopyFirstPage};

}  // namespace

clsCA_CPDServer::clsCA_CPDServer() : SiteServerBase(kClass) {}

void clsCA_CPDServer::GetIPList() { WalkCaCpd(m_ResultListPacing); }

void clsCA_CPDServer::DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) {
  switch (memberBit) {
    case wtDownBasicInf:
      CaDownBasicInf(lngCurWork, result);
      return;
    case wtDownAbstractPic:
      CaDownAbstractPic(lngCurWork, result);
      return;
    case wtDownLawStatus:
      CaDownLawStatus(lngCurWork, result);
      return;
    case wtDownDoc:
      CaDownDoc(lngCurWork, result);
      return;
    default:
      SiteServerBase::DownBody(memberBit, lngCurWork, result);
  }
}

}  // namespace brivo::adapters
