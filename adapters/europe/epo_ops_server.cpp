#include "adapters/europe/epo_ops_server.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsEPO_OPSServer", 11, ReLogin::kFlagOnly, 0,
                         {"LoginServer", "CheckNumber", "GetBasePage", "DownBasicInf", "GetImageDoc", "DownAbstractPic", "DownLawStatus", "DownPatentFamily", "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"}};

}  // namespace

clsEPO_OPSServer::clsEPO_OPSServer() : SiteServerBase(kClass) {}

std::optional<bool> clsEPO_OPSServer::LoginServer() { return OptionalNotAvailable("LoginServer"); }

std::optional<bool> clsEPO_OPSServer::CheckNumber() { return OptionalNotAvailable("CheckNumber"); }

std::optional<bool> clsEPO_OPSServer::GetBasePage() { return OptionalNotAvailable("GetBasePage"); }

// Without a login (a new thread, a re-login, a refused token) the token and
// the session start again.
void clsEPO_OPSServer::PrepareRun() {
  AdapterState& s = ThreadAdapterState();
  if (!s.g_bLogin) {
    m_strBaseUrl.clear();
    m_strToken.clear();
    m_strHost.clear();
    DropSession();
  }
  m_dicImageDocs.reset();
  m_dicHeaders.reset();
  m_dicFrontPages.reset();
  if (m_strBaseUrl.empty() && s.g_Site) m_strBaseUrl = s.g_Site->URL();
}

}  // namespace brivo::adapters
