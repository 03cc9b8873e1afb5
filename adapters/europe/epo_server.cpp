#include "adapters/europe/epo_server.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsEPOServer",
                          10,
                          ReLogin::kDropSession,
                          0,
                          {"DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage", "GetResultList"}};

}  // namespace

clsEPOServer::clsEPOServer() : SiteServerBase(kClass) {}

}  // namespace brivo::adapters
