#include "adapters/east_asia/tw_po_server.h"

#include "adapters/east_asia/tw_po_case_page.h"
#include "adapters/east_asia/tw_po_documents.h"
#include "adapters/east_asia/tw_po_lists.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsTW_POServer",
                          200,
                          ReLogin::kFlagOnly,
                          wtDownLawStatus | wtDownFamily | wtDownCited,
                          {"GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
                          FrontPage::kMergeFresh};

}  // namespace

std::optional<bool> TwPoSiteServer::GetBasePage() {
  try {
    return twpo::FetchBasePage(profile_, m_strBaseUrl);
  } catch (const com::ComError& e) {
    runtime::Log(runtime::ErrText(e, "GetBasePage", profile_.className));
    return false;
  }
}

void TwPoSiteServer::GetIPList() { twpo::WalkPage(profile_, m_ResultListPacing); }

void TwPoSiteServer::DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) {
  switch (memberBit) {
    case wtDownBasicInf:
      twpo::DownBasicInf(profile_, lngCurWork, result);
      return;
    case wtDownAbstractPic:
      twpo::DownAbstractPic(m_strBaseUrl, lngCurWork);
      return;
    case wtDownDoc:
      twpo::DownDoc(profile_, lngCurWork, result, m_dicFrontPageFiles);
      return;
    default:
      SiteServerBase::DownBody(memberBit, lngCurWork, result);
  }
}

clsTW_POServer::clsTW_POServer() : TwPoSiteServer(kClass, twpo::Chinese()) {}

}  // namespace brivo::adapters
