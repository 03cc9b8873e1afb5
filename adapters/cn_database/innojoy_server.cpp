#include "adapters/cn_database/innojoy_server.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsInnoJoyServer",
                          252,
                          ReLogin::kDropSession,
                          0,
                          {"GetIPUrl", "GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus",
                           "DownPatentFamily", "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
                          FrontPage::kClassOwn,
                          true};

}  // namespace

clsInnoJoyServer::clsInnoJoyServer() : SiteServerBase(kClass) {}

std::optional<bool> clsInnoJoyServer::GetIPUrl() { return OptionalNotAvailable("GetIPUrl"); }

std::optional<bool> clsInnoJoyServer::GetBasePage() { return OptionalNotAvailable("GetBasePage"); }

}  // namespace brivo::adapters
