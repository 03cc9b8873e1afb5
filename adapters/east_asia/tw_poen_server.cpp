#include "adapters/east_asia/tw_poen_server.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsTW_POENServer",
                          201,
                          ReLogin::kFlagOnly,
                          wtDownLawStatus | wtDownFamily | wtDownCited,
                          {"GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
                          FrontPage::kMergeFresh};

}  // namespace

clsTW_POENServer::clsTW_POENServer() : TwPoSiteServer(kClass, twpo::English()) {}

}  // namespace brivo::adapters
