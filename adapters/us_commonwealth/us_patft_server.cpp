#include "adapters/us_commonwealth/us_patft_server.h"

#include "adapters/us_commonwealth/us_fulltext_lists.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsUS_PATFTServer", 30, ReLogin::kFlagOnly, wtDownLawStatus,
                         {"GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily", "DownDownPatentCiting", "DownDownPatentCitedBy", "DownDoc", "DownDocFrontPage"},
                         FrontPage::kMergeKept};

}  // namespace

clsUS_PATFTServer::clsUS_PATFTServer() : SiteServerBase(kClass) {}

std::optional<bool> clsUS_PATFTServer::GetBasePage() { return OptionalNotAvailable("GetBasePage"); }

void clsUS_PATFTServer::PrepareRun() {
  EnsureUserAgent(dicRequestHeaders);
  m_dicFrontPageFiles.reset();
}

void clsUS_PATFTServer::GetIPList() { WalkUsFullText(UsDatabase::kGranted, m_ResultListPacing); }

}  // namespace brivo::adapters
