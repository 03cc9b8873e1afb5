#include "adapters/us_commonwealth/us_appft_server.h"

#include "adapters/us_commonwealth/us_fulltext_lists.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsUS_APPFTServer", 31, ReLogin::kFlagOnly, wtDownLawStatus | wtDownCited,
                         {"GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily", "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
                         FrontPage::kMergeKept};

}  // namespace

clsUS_APPFTServer::clsUS_APPFTServer() : SiteServerBase(kClass) {}

std::optional<bool> clsUS_APPFTServer::GetBasePage() { return OptionalNotAvailable("GetBasePage"); }

void clsUS_APPFTServer::PrepareRun() {
  EnsureUserAgent(dicRequestHeaders);
  m_dicFrontPageFiles.reset();
}

void clsUS_APPFTServer::GetIPList() { WalkUsFullText(UsDatabase::kApplications, m_ResultListPacing); }

}  // namespace brivo::adapters
