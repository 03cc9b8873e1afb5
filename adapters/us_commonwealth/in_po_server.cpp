#include "adapters/us_commonwealth/in_po_server.h"

#include "adapters/us_commonwealth/in_po_case_page.h"
#include "adapters/us_commonwealth/in_po_result_list.h"
#include "adapters/us_commonwealth/in_po_site.h"
#include "adapters/us_commonwealth/in_po_full_text.h"
#include "adapters/us_commonwealth/in_po_status.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{inpo::kClassName,
                          110,
                          ReLogin::kDropSession,
                          wtDownAbstractPic | wtDownFamily | wtDownCited,
                          {"GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
                          FrontPage::kNone};

}  // namespace

clsIN_POServer::clsIN_POServer() : SiteServerBase(kClass) {}

std::optional<std::string> clsIN_POServer::CaseAddress(const CaseInfo& c) const { return inpo::CaseAddress(c); }

std::optional<bool> clsIN_POServer::GetBasePage() {
  try {
    return inpo::FetchCasePage();
  } catch (const com::ComError& e) {
    runtime::Log(runtime::ErrText(e, "GetBasePage", kClass.name));
    return false;
  }
}

void clsIN_POServer::GetIPList() { inpo::WalkPage(m_ResultListPacing); }

void clsIN_POServer::DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) {
  switch (memberBit) {
    case wtDownBasicInf:
      inpo::ReadCasePage(modCommon::HtmlDoc());
      ThreadCase().SetCountryCode("IN");
      result = FinishBasicInf(lngCurWork);
      return;
    case wtDownLawStatus:
      inpo::DownApplicationStatus(lngCurWork);
      return;
    case wtDownDoc:
      inpo::DownFullText(lngCurWork, result);
      return;
    default:
      SiteServerBase::DownBody(memberBit, lngCurWork, result);
  }
}

}  // namespace brivo::adapters
