#include "adapters/cn_database/soopat_server.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsSooPATServer",
                          251,
                          ReLogin::kDropSession,
                          wtDownFamily | wtDownCited,
                          {"GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
                          FrontPage::kClassOwn,
                          true};

}  // namespace

clsSooPATServer::clsSooPATServer() : SiteServerBase(kClass) {}

std::optional<bool> clsSooPATServer::GetBasePage() { return OptionalNotAvailable("GetBasePage"); }

}  // namespace brivo::adapters
