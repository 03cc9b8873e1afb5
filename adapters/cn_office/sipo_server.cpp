#include "adapters/cn_office/sipo_server.h"

#include "adapters/cn_office/sipo_case_page.h"
#include "adapters/cn_office/sipo_documents.h"
#include "adapters/cn_office/sipo_law_status.h"
#include "adapters/cn_office/sipo_picture.h"
#include "adapters/cn_office/sipo_result_list.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsSIPOServer",
                          1,
                          ReLogin::kFlagOnly,
                          wtDownFamily | wtDownCited,
                          {"DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"}};

}  // namespace

clsSIPOServer::clsSIPOServer() : SiteServerBase(kClass) {}

void clsSIPOServer::GetIPList() { WalkSipoResultList(m_ResultListPacing); }

void clsSIPOServer::DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) {
  switch (memberBit) {
    case wtDownBasicInf:
      SipoDownBasicInf(lngCurWork, result);
      return;
    case wtDownAbstractPic:
      SipoDownAbstractPic(lngCurWork, [this] { DownDocFrontPage(wtDownDocFrontPage); });
      return;
    case wtDownLawStatus:
      SipoDownLawStatus(lngCurWork);
      return;
    case wtDownDoc:
      SipoDownDoc(lngCurWork, result);
      return;
    case wtDownDocFrontPage:
      SipoDownDocFrontPage(lngCurWork, [this](int32_t bit) { DownDoc(bit); });
      return;
    default:
      SiteServerBase::DownBody(memberBit, lngCurWork, result);
  }
}

}  // namespace brivo::adapters
