#include "adapters/cn_office/sipo_server.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsSIPOServer",
                          1,
                          ReLogin::kFlagOnly,
                          wtDownFamily | wtDownCited,
                          {"DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"}};

}  // namespace

clsSIPOServer::clsSIPOServer() : SiteServerBase(kClass) {}

}  // namespace brivo::adapters
