#include "adapters/us_commonwealth/au_po_server.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsAU_POServer",
                          80,
                          ReLogin::kDropSession,
                          wtDownAbstractPic | wtDownLawStatus | wtDownFamily | wtDownCited,
                          {"DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
                          FrontPage::kMergeFresh};

}  // namespace

clsAU_POServer::clsAU_POServer() : SiteServerBase(kClass) {}

}  // namespace brivo::adapters
