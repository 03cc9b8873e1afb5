#include "adapters/east_asia/tw_po_server.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsTW_POServer",
                          200,
                          ReLogin::kFlagOnly,
                          wtDownLawStatus | wtDownFamily | wtDownCited,
                          {"GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
                          FrontPage::kMergeFresh};

}  // namespace

clsTW_POServer::clsTW_POServer() : SiteServerBase(kClass) {}

std::optional<bool> clsTW_POServer::GetBasePage() { return OptionalNotAvailable("GetBasePage"); }

}  // namespace brivo::adapters
