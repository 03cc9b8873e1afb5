#include "adapters/us_commonwealth/au_po_server.h"

#include "adapters/us_commonwealth/au_po_case_page.h"
#include "adapters/us_commonwealth/au_po_documents.h"
#include "adapters/us_commonwealth/au_po_lists.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsAU_POServer",
                          80,
                          ReLogin::kDropSession,
                          wtDownAbstractPic | wtDownLawStatus | wtDownFamily | wtDownCited,
                          {"DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
                          FrontPage::kMergeFresh};

}  // namespace

clsAU_POServer::clsAU_POServer() : SiteServerBase(kClass) {}

void clsAU_POServer::GetIPList() { WalkAuPo(m_ResultListPacing); }

void clsAU_POServer::DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) {
  switch (memberBit) {
    case wtDownBasicInf:
      AuDownBasicInf(lngCurWork, result);
      return;
    case wtDownDoc:
      AuDownDoc(lngCurWork, result, m_dicFrontPageFiles);
      return;
    default:
      SiteServerBase::DownBody(memberBit, lngCurWork, result);
  }
}

}  // namespace brivo::adapters
