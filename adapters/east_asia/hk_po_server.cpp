/*
 * Connects the Hong Kong register's functions to the shared site-server base. The overrides
 * forward to the hkpo functions and do no parsing themselves, and kClass gives the base the site's
 * description.
 */
#include "adapters/east_asia/hk_po_server.h"

#include "adapters/east_asia/hk_po_documents.h"
#include "adapters/east_asia/hk_po_lists.h"
#include "adapters/east_asia/hk_po_register.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{hkpo::kClassName,
                          210,
                          ReLogin::kDropSession,
                          wtDownAbstractPic | wtDownFamily | wtDownCited,
                          {"GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
                          FrontPage::kMergeFresh};

}  // namespace

clsHK_POServer::clsHK_POServer() : SiteServerBase(kClass) {}

std::optional<std::string> clsHK_POServer::CaseAddress(const CaseInfo& c) const { return hkpo::CaseAddress(c); }

// A ComError from the fetch is logged and becomes false, so callers see it like a page that did
// not come; other exception types pass through.
std::optional<bool> clsHK_POServer::GetBasePage() {
  try {
    return hkpo::FetchBasePage();
  } catch (const com::ComError& e) {
    runtime::Log(runtime::ErrText(e, "GetBasePage", kClass.name));
    return false;
  }
}

void clsHK_POServer::GetIPList() { hkpo::WalkPage(m_ResultListPacing); }

// The member bit picks the function. The front-page dictionary goes to DownDoc by reference, so
// that function can fill or replace it, and bits without a case here go to the base class.
void clsHK_POServer::DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) {
  switch (memberBit) {
    case wtDownBasicInf:
      hkpo::DownBasicInf(lngCurWork, result);
      return;
    case wtDownLawStatus:
      hkpo::DownLawStatus(lngCurWork);
      return;
    case wtDownDoc:
      hkpo::DownDoc(lngCurWork, result, m_dicFrontPageFiles);
      return;
    default:
      SiteServerBase::DownBody(memberBit, lngCurWork, result);
  }
}

}  // namespace brivo::adapters
