#include "adapters/east_asia/jp_ipdl_server.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsJP_IPDLServer",
                          60,
                          ReLogin::kFlagOnly,
                          wtDownFamily | wtDownCited,
                          {"GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"}};

}  // namespace

clsJP_IPDLServer::clsJP_IPDLServer() : SiteServerBase(kClass) {}

std::optional<bool> clsJP_IPDLServer::GetBasePage() { return OptionalNotAvailable("GetBasePage"); }

}  // namespace brivo::adapters
