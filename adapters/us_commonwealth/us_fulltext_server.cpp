#include "adapters/us_commonwealth/us_fulltext_server.h"

#include "adapters/us_commonwealth/us_fulltext_case_page.h"
#include "adapters/us_commonwealth/us_fulltext_documents.h"
#include "adapters/us_commonwealth/us_fulltext_family.h"
#include "adapters/us_commonwealth/us_fulltext_lists.h"
#include "adapters/us_commonwealth/us_fulltext_picture.h"

namespace brivo::adapters {

std::optional<bool> UsFullTextServer::GetBasePage() { return UsGetBasePage(database_, dicRequestHeaders.get()); }

std::optional<std::string> UsFullTextServer::CaseAddress(const CaseInfo& c) const {
  return UsCaseAddress(database_, c);
}

void UsFullTextServer::PrepareRun() { EnsureUserAgent(dicRequestHeaders); }

void UsFullTextServer::GetIPList() { WalkUsFullText(database_, m_ResultListPacing); }

void UsFullTextServer::DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) {
  switch (memberBit) {
    case wtDownBasicInf: result = UsDownBasicInf(database_, lngCurWork); return;
    case wtDownAbstractPic:
      UsDownAbstractPic(database_, lngCurWork, [this] { DownDocFrontPage(wtDownDocFrontPage); });
      return;
    case wtDownFamily: UsDownPatentFamily(database_, lngCurWork, dicRequestHeaders.get()); return;
    case wtDownDoc: result = UsDownDoc(database_, lngCurWork, dicRequestHeaders.get(), m_dicFrontPageFiles); return;
    default: SiteServerBase::DownBody(memberBit, lngCurWork, result);
  }
}

}  // namespace brivo::adapters
