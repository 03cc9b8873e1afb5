#include "adapters/east_asia/hk_po_server.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsHK_POServer",
                          210,
                          ReLogin::kDropSession,
                          wtDownAbstractPic | wtDownFamily | wtDownCited,
                          {"GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
                          FrontPage::kMergeFresh};

}  // namespace

clsHK_POServer::clsHK_POServer() : SiteServerBase(kClass) {}

std::optional<bool> clsHK_POServer::GetBasePage() { return OptionalNotAvailable("GetBasePage"); }

}  // namespace brivo::adapters
