/*
 * Connects the WIPO functions to the shared site adapter, which drives the runs through the
 * overridden methods. The headers made by PrepareRun are what GetBasePage sends, so they must
 * exist before it. The renewal flag links two runs: the page fetch receives it, NeedsReLogin
 * reports it, and OnReLogin clears it.
 */
#include "adapters/europe/wipo_server.h"

#include "adapters/europe/wipo_case_page.h"
#include "adapters/europe/wipo_documents.h"
#include "adapters/europe/wipo_lists.h"
#include "engine/runtime/content_coding.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{wipo::kClassName,
                          20,
                          ReLogin::kDropSession,
                          wtDownLawStatus | wtDownFamily | wtDownCited,
                          {"GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
                          FrontPage::kMergeFresh};

}  // namespace

clsWIPOServer::clsWIPOServer() : SiteServerBase(kClass) {}

std::optional<std::string> clsWIPOServer::CaseAddress(const CaseInfo& c) const { return wipo::CaseAddress(c); }

std::optional<bool> clsWIPOServer::GetBasePage() {
  try {
    return wipo::FetchCasePage(m_dicHeaders.get(), m_bRenewSession);
  } catch (const com::ComError& e) {
    // A COM error becomes a logged false; exceptions of other types pass on to the caller.
    runtime::Log(runtime::ErrText(e, "GetBasePage", kClass.name));
    return false;
  }
}

// The flag alone is enough; the base class is asked only when it is not set.
bool clsWIPOServer::NeedsReLogin() { return m_bRenewSession || SiteServerBase::NeedsReLogin(); }

void clsWIPOServer::PrepareRun() {
  if (m_dicHeaders) return;
  EnsureUserAgent(m_dicHeaders);
  m_dicHeaders->Add(com::Variant("Accept-Encoding"), com::Variant(modGZip::kAcceptEncoding));
}

void clsWIPOServer::GetIPList() { wipo::WalkPage(m_ResultListPacing); }

void clsWIPOServer::DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) {
  switch (memberBit) {
    case wtDownBasicInf:
      wipo::ReadBibliography(lngCurWork, result);
      return;
    case wtDownAbstractPic:
      wipo::DownPicture(lngCurWork, result);
      return;
    case wtDownDoc:
      // The page files go into a member, so they outlast this call.
      wipo::DownDocuments(lngCurWork, result, m_dicFrontPageFiles);
      return;
    default:
      // Members without a WIPO body of their own, such as the law status, take the base class's
      // handling.
      SiteServerBase::DownBody(memberBit, lngCurWork, result);
  }
}

}  // namespace brivo::adapters
