#include "adapters/us_commonwealth/patentlens_server.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsPatentLensServer",
                          240,
                          ReLogin::kDropSession,
                          wtDownAbstractPic | wtDownLawStatus | wtDownFamily | wtDownCited,
                          {"GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
                          FrontPage::kMergeFresh};

}  // namespace

clsPatentLensServer::clsPatentLensServer() : SiteServerBase(kClass) {}

std::optional<bool> clsPatentLensServer::GetBasePage() { return OptionalNotAvailable("GetBasePage"); }

}  // namespace brivo::adapters
