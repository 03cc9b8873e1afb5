#include "adapters/us_commonwealth/us_patft_server.h"

#include "adapters/us_commonwealth/us_fulltext_family.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{"clsUS_PATFTServer", 30, ReLogin::kFlagOnly, wtDownLawStatus,
                         {"GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily", "DownDownPatentCiting", "DownDownPatentCitedBy", "DownDoc", "DownDocFrontPage"},
                         FrontPage::kMergeKept,
                         true};

}  // namespace

clsUS_PATFTServer::clsUS_PATFTServer() : UsFullTextServer(kClass, UsDatabase::kGranted) {}

bool clsUS_PATFTServer::DownDownPatentCitedBy(int32_t lngCurWork) {
  return UsDownCitedBy(lngCurWork, dicRequestHeaders.get());
}

// The site's citations are the documents that cite the case.
void clsUS_PATFTServer::DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) {
  if (memberBit != wtDownCited) {
    UsFullTextServer::DownBody(memberBit, lngCurWork, result);
    return;
  }
  if (DownDownPatentCitedBy(lngCurWork)) modCommon::SetWorkDone(lngCurWork);
}

}  // namespace brivo::adapters
