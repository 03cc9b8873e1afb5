#include "adapters/us_commonwealth/in_po_server.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsIN_POServer",
                          110,
                          ReLogin::kDropSession,
                          wtDownAbstractPic | wtDownFamily | wtDownCited,
                          {"GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
                          FrontPage::kNone};

}  // namespace

clsIN_POServer::clsIN_POServer() : SiteServerBase(kClass) {}

std::optional<bool> clsIN_POServer::GetBasePage() { return OptionalNotAvailable("GetBasePage"); }

}  // namespace brivo::adapters
