#include "adapters/us_commonwealth/us_appft_server.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsUS_APPFTServer", 31, ReLogin::kFlagOnly, wtDownLawStatus | wtDownCited,
                         {"GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily", "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
                         FrontPage::kMergeKept,
                         true};

}  // namespace

clsUS_APPFTServer::clsUS_APPFTServer() : UsFullTextServer(kClass, UsDatabase::kApplications) {}

}  // namespace brivo::adapters
