#include "adapters/cn_database/cniprv1_server.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsCNIPRV1Server",
                          6,
                          ReLogin::kDropSession,
                          wtDownFamily | wtDownCited,
                          {"GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownXML", "ReplaceXsl", "DownDocFrontPage"},
                          FrontPage::kClassOwn,
                          true};

}  // namespace

clsCNIPRV1Server::clsCNIPRV1Server() : SiteServerBase(kClass) {}

std::optional<bool> clsCNIPRV1Server::GetBasePage() { return OptionalNotAvailable("GetBasePage"); }

std::optional<bool> clsCNIPRV1Server::DownXML(int32_t lngCurWork) {
  return RunWorkItem(Class().name, "DownXML", lngCurWork, FileColumn::kNone,
                     [&](bool&) { NotAvailable(lngCurWork, "DownXML", Class().name); });
}

}  // namespace brivo::adapters
