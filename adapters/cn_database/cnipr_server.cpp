#include "adapters/cn_database/cnipr_server.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsCNIPRServer",
                          5,
                          ReLogin::kDropSession,
                          0,
                          {"LoginServer", "LogoutServer", "GetBasePage", "DownBasicInf", "DownAbstractPic",
                           "DownLawStatus", "DownPatentFamily", "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"}};

}  // namespace

clsCNIPRServer::clsCNIPRServer() : SiteServerBase(kClass) {}

std::optional<bool> clsCNIPRServer::LoginServer() { return OptionalNotAvailable("LoginServer"); }

std::optional<bool> clsCNIPRServer::GetBasePage() { return OptionalNotAvailable("GetBasePage"); }

}  // namespace brivo::adapters
