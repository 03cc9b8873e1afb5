/*
 * Plugs the SooPAT functions into the adapter frame: the class holds the state, the soopat
 * functions do the work. DownBody passes m_dicFrontPageFiles to DownDoc, which fills it, and to
 * DownDocFrontPage, which makes the front page from it. A bit without a branch of its own goes to
 * the base class.
 */
#include "adapters/cn_database/soopat_server.h"

#include "adapters/cn_database/soopat_case_page.h"
#include "adapters/cn_database/soopat_documents.h"
#include "adapters/cn_database/soopat_result_list.h"
#include "adapters/cn_database/soopat_site.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{soopat::kClassName,
                          251,
                          ReLogin::kDropSession,
                          wtDownFamily | wtDownCited,
                          {"GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
                          FrontPage::kClassOwn,
                          true};

}  // namespace

clsSooPATServer::clsSooPATServer() : SiteServerBase(kClass) {}

std::optional<std::string> clsSooPATServer::CaseAddress(const CaseInfo& c) const { return soopat::CaseAddress(c); }

std::optional<bool> clsSooPATServer::GetBasePage() {
  try {
    return soopat::FetchCasePage();
  } catch (const com::ComError& e) {
    // A COM error ends here as a log entry and False; an exception of another type passes on to
    // the caller.
    runtime::Log(runtime::ErrText(e, "GetBasePage", kClass.name));
    return false;
  }
}

void clsSooPATServer::GetIPList() { soopat::WalkResultPage(m_ResultListPacing); }

void clsSooPATServer::DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) {
  switch (memberBit) {
    case wtDownBasicInf:
      soopat::DownBasicInf(lngCurWork, result);
      return;
    case wtDownLawStatus:
      soopat::DownLawStatus(lngCurWork);
      return;
    case wtDownDoc:
      soopat::DownDoc(lngCurWork, result, m_dicFrontPageFiles);
      return;
    case wtDownDocFrontPage:
      // The callback goes through the class's DownDoc member, not straight to soopat::DownDoc; the
      // bit it passes on is chosen by the called function.
      soopat::DownDocFrontPage(lngCurWork, m_dicFrontPageFiles, [this](int32_t bit) { DownDoc(bit); });
      return;
    case wtDownAbstractPic:
      // Likewise the picture step asks the class for its front page, which may in turn ask for the
      // first view.
      soopat::DownAbstractPic(lngCurWork, result, [this](int32_t bit) { DownDocFrontPage(bit); });
      return;
    default:
      SiteServerBase::DownBody(memberBit, lngCurWork, result);
  }
}

}  // namespace brivo::adapters
