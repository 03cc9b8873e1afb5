#include "adapters/europe/wipo_server.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsWIPOServer",
                          20,
                          ReLogin::kDropSession,
                          wtDownLawStatus | wtDownFamily | wtDownCited,
                          {"GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"}};

}  // namespace

clsWIPOServer::clsWIPOServer() : SiteServerBase(kClass) {}

std::optional<bool> clsWIPOServer::GetBasePage() { return OptionalNotAvailable("GetBasePage"); }

bool clsWIPOServer::NeedsReLogin() { return m_bRenewSession || SiteServerBase::NeedsReLogin(); }

void clsWIPOServer::PrepareRun() {
  if (m_dicHeaders) return;
  EnsureUserAgent(m_dicHeaders);
  m_dicHeaders->Add(com::Variant("Accept-Encoding"), com::Variant("gzip, deflate"));
}

}  // namespace brivo::adapters
