#include "adapters/us_commonwealth/google_server.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsGoogleServer",
                          250,
                          ReLogin::kFlagOnly,
                          wtDownFamily,
                          {"GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
                          FrontPage::kMergeKept,
                          true};

}  // namespace

clsGoogleServer::clsGoogleServer() : SiteServerBase(kClass) {}

std::optional<bool> clsGoogleServer::GetBasePage() { return OptionalNotAvailable("GetBasePage"); }

// Every run without a login starts a new session, also after a proxy
// change or a failed login.
void clsGoogleServer::PrepareRun() {
  if (!ThreadAdapterState().g_bLogin) DropSession();
  lngPageLayout = 0;
  EnsureUserAgent(dicRequestHeaders);
}

}  // namespace brivo::adapters
