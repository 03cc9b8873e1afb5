#include "adapters/europe/de_dpma_server.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsDE_DPMAServer",
                          50,
                          ReLogin::kFlagOnly,
                          wtDownCited,
                          {"DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"}};

}  // namespace

clsDE_DPMAServer::clsDE_DPMAServer() : SiteServerBase(kClass) {}

}  // namespace brivo::adapters
