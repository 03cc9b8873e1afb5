#include "adapters/us_commonwealth/ca_cpd_server.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsCA_CPDServer",
                          40,
                          ReLogin::kFlagOnly,
                          wtDownFamily | wtDownCited,
                          {"DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
                          FrontPage::kCopyFirstPage};

}  // namespace

clsCA_CPDServer::clsCA_CPDServer() : SiteServerBase(kClass) {}

}  // namespace brivo::adapters
