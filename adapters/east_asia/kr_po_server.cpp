#include "adapters/east_asia/kr_po_server.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsKR_POServer",
                          70,
                          ReLogin::kDropSession,
                          wtDownLawStatus | wtDownFamily | wtDownCited,
                          {"GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
                          FrontPage::kMergeFresh};

}  // namespace

clsKR_POServer::clsKR_POServer() : SiteServerBase(kClass) {}

std::optional<bool> clsKR_POServer::GetBasePage() { return OptionalNotAvailable("GetBasePage"); }

}  // namespace brivo::adapters
