#include "adapters/cn_office/cprs_server.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsCPRSServer",
                          7,
                          ReLogin::kDropSession,
                          wtDownCited,
                          {"GetIPUrl", "GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus",
                           "DownPatentFamily", "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
                          FrontPage::kClassOwn,
                          true};

}  // namespace

clsCPRSServer::clsCPRSServer() : SiteServerBase(kClass) {}

std::optional<bool> clsCPRSServer::GetIPUrl() { return OptionalNotAvailable("GetIPUrl"); }

std::optional<bool> clsCPRSServer::GetBasePage() { return OptionalNotAvailable("GetBasePage"); }

}  // namespace brivo::adapters
