#include "adapters/us_commonwealth/us_patft_server.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsUS_PATFTServer",
                          30,
                          ReLogin::kFlagOnly,
                          wtDownLawStatus,
                          {"GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDownPatentCitedBy", "DownDoc", "DownDocFrontPage"},
                          FrontPage::kMergeKept,
                          true};

}  // namespace

clsUS_PATFTServer::clsUS_PATFTServer() : UsFullTextServer(kClass, UsDatabase::kGranted) {}

}  // namespace brivo::adapters
