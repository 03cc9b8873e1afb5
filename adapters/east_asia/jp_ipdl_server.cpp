#include "adapters/east_asia/jp_ipdl_server.h"

#include "adapters/east_asia/jp_ipdl_documents.h"
#include "adapters/east_asia/jp_ipdl_lists.h"
#include "adapters/east_asia/jp_ipdl_pages.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{jpipdl::kClassName,
                          60,
                          ReLogin::kFlagOnly,
                          wtDownFamily | wtDownCited,
                          {"GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"}};

}  // namespace

clsJP_IPDLServer::clsJP_IPDLServer() : SiteServerBase(kClass) {}

std::optional<bool> clsJP_IPDLServer::GetBasePage() {
  try {
    return jpipdl::FetchBasePage(m_strBaseUrl, m_dicFormFields);
  } catch (const com::ComError& e) {
    runtime::Log(runtime::ErrText(e, "GetBasePage", kClass.name));
    return false;
  }
}

void clsJP_IPDLServer::GetIPList() { jpipdl::WalkPage(m_PAJPacing); }

void clsJP_IPDLServer::DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) {
  switch (memberBit) {
    case wtDownBasicInf:
      jpipdl::DownBasicInf(lngCurWork, result, m_strBaseUrl);
      return;
    case wtDownAbstractPic:
      jpipdl::DownAbstractPic(lngCurWork, m_strBaseUrl);
      return;
    case wtDownLawStatus:
      jpipdl::DownLawStatus(lngCurWork, m_strBaseUrl);
      return;
    case wtDownDoc:
      jpipdl::DownDoc(lngCurWork, result, m_strBaseUrl, m_dicFormFields.get());
      return;
    case wtDownDocFrontPage:
      jpipdl::DownDocFrontPage(lngCurWork, [this](int32_t bit) { DownDoc(bit); });
      return;
    default:
      SiteServerBase::DownBody(memberBit, lngCurWork, result);
  }
}

}  // namespace brivo::adapters
