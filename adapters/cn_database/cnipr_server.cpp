/*
 * Binds the CNIPR functions to the site-server frame: the overrides forward to free functions in
 * cnipr and hand them the state this object owns. That state is the request headers, the re-login
 * flag and one pacing object for each list walker. DownBody is the switch that turns a work bit
 * into the matching download function.
 */
#include "adapters/cn_database/cnipr_server.h"

#include "adapters/cn_database/cnipr_documents.h"
#include "adapters/cn_database/cnipr_json_items.h"
#include "adapters/cn_database/cnipr_login.h"
#include "adapters/cn_database/cnipr_record_page.h"
#include "adapters/cn_database/cnipr_result_lists.h"
#include "adapters/cn_database/cnipr_site.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{cnipr::kClassName,
                          5,
                          ReLogin::kDropSession,
                          0,
                          {"LoginServer", "LogoutServer", "GetBasePage", "DownBasicInf", "DownAbstractPic",
                           "DownLawStatus", "DownPatentFamily", "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"}};

}  // namespace

clsCNIPRServer::clsCNIPRServer() : SiteServerBase(kClass) {}

std::optional<bool> clsCNIPRServer::LoginServer() { return cnipr::LoginServer(); }

bool clsCNIPRServer::LogoutServer() { return cnipr::LogoutServer(); }

std::optional<std::string> clsCNIPRServer::CaseAddress(const CaseInfo& c) const { return cnipr::CaseAddress(c); }

// The headers are lent as a raw pointer; m_dicHeaders keeps the ownership.
std::optional<bool> clsCNIPRServer::GetBasePage() { return cnipr::GetBasePage(m_dicHeaders.get()); }

void clsCNIPRServer::GetIPList() { cnipr::GetIPList(m_ResultListPacing, m_NavListPacing); }

void clsCNIPRServer::DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) {
  switch (memberBit) {
    case wtDownBasicInf:
      // This step alone is handed m_bNeedReLogin, the flag that NeedsReLogin reports and OnReLogin
      // clears.
      cnipr::ReadRecordPage(lngCurWork, result, m_bNeedReLogin);
      return;
    case wtDownLawStatus:
      cnipr::DownLawStatus(lngCurWork, m_dicHeaders.get());
      return;
    case wtDownFamily:
      cnipr::DownPatentFamily(lngCurWork, m_dicHeaders.get());
      return;
    case wtDownCited:
      cnipr::DownDownPatentCiting(lngCurWork, m_dicHeaders.get());
      return;
    case wtDownDoc:
      cnipr::DownDoc(lngCurWork, result);
      return;
    case wtDownDocFrontPage:
      // The callback leads back into this object's own DownDoc, so the front page can be taken
      // from a document download.
      cnipr::DownDocFrontPage(lngCurWork, [this](int32_t bit) { DownDoc(bit); });
      return;
    case wtDownAbstractPic:
      // Likewise the picture step can fall back on DownDocFrontPage.
      cnipr::DownAbstractPic(lngCurWork, [this](int32_t bit) { DownDocFrontPage(bit); });
      return;
    default:
      SiteServerBase::DownBody(memberBit, lngCurWork, result);
  }
}

}  // namespace brivo::adapters
