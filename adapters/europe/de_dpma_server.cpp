#include "adapters/europe/de_dpma_server.h"

#include "adapters/europe/de_family.h"
#include "adapters/europe/de_page_viewer.h"
#include "adapters/europe/de_register_page.h"
#include "adapters/europe/de_result_lists.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsDE_DPMAServer",
                          50,
                          ReLogin::kFlagOnly,
                          wtDownCited,
                          {"DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"}};

}  // namespace

clsDE_DPMAServer::clsDE_DPMAServer() : SiteServerBase(kClass) {}

void clsDE_DPMAServer::GetIPList() { de::WalkRegisterList(m_Pacing); }

void clsDE_DPMAServer::DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) {
  switch (memberBit) {
    case wtDownBasicInf:
      de::RegisterDownBasicInf(lngCurWork, result);
      return;
    case wtDownLawStatus:
      de::RegisterDownLawStatus(lngCurWork);
      return;
    case wtDownFamily:
      de::DownFamily(de::kRegisterFamily, lngCurWork);
      return;
    case wtDownDoc:
      de::RegisterDownDoc(lngCurWork, result);
      return;
    case wtDownDocFrontPage:
      de::RegisterDownDocFrontPage(lngCurWork, [this](int32_t bit) { DownDoc(bit); });
      return;
    case wtDownAbstractPic:
      de::RegisterDownAbstractPic(lngCurWork);
      return;
    default:
      SiteServerBase::DownBody(memberBit, lngCurWork, result);
  }
}

}  // namespace brivo::adapters
