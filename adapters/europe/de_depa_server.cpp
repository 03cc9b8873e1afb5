#include "adapters/europe/de_depa_server.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsDE_DEPAServer",
                          51,
                          ReLogin::kFlagOnly,
                          wtDownCited,
                          {"DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"}};

}  // namespace

clsDE_DEPAServer::clsDE_DEPAServer() : SiteServerBase(kClass) {}

}  // namespace brivo::adapters
