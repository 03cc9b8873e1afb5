/*
 * Binds the older CNIPR platform's functions to the SiteServerBase framework. GetBasePage comes
 * first for a case: it fills m_Request, which DownXML and the law status item read later, so both
 * depend on its having run for the same case. DownBody sends an item's bit to its function and
 * leaves other bits to the base class.
 */
#include "adapters/cn_database/cniprv1_server.h"

#include "adapters/cn_database/cniprv1_case_page.h"
#include "adapters/cn_database/cniprv1_coded_xml.h"
#include "adapters/cn_database/cniprv1_documents.h"
#include "adapters/cn_database/cniprv1_result_list.h"

namespace brivo::adapters {

namespace {

// The entries are matched to AdapterClass by position; the name in the first also labels this
// class's log lines and work items.
const AdapterClass kClass{cniprv1::kClassName,
                          6,
                          ReLogin::kDropSession,
                          wtDownFamily | wtDownCited,
                          {"GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownXML", "ReplaceXsl", "DownDocFrontPage"},
                          FrontPage::kMergeKept,
                          true};

}  // namespace

clsCNIPRV1Server::clsCNIPRV1Server() : SiteServerBase(kClass) {}

std::optional<std::string> clsCNIPRV1Server::CaseAddress(const CaseInfo& c) const { return cniprv1::CaseAddress(c); }

std::optional<bool> clsCNIPRV1Server::GetBasePage() {
  // Only a COM error becomes a logged false here; an unrelated exception passes on to the caller.
  try {
    return cniprv1::FetchBasePage(m_Request);
  } catch (const com::ComError& e) {
    runtime::Log(runtime::ErrText(e, "GetBasePage", kClass.name));
    return false;
  }
}

std::optional<bool> clsCNIPRV1Server::DownXML(int32_t lngCurWork) {
  const bool result = RunWorkItem(kClass.name, "DownXML", lngCurWork, FileColumn::kNone,
                                  [&](bool& r) { cniprv1::DownXML(lngCurWork, r, m_Request); });
  // The coded XML has no status column: every undone run says so.
  if (!modCommon::IsWorkDone(lngCurWork)) modCommon::AddErrInfo(lngCurWork, ThreadAdapterState().Err_Download);
  // The error text above follows the work-done mark, not this value, which is RunWorkItem's answer
  // unchanged.
  return result;
}

bool clsCNIPRV1Server::ReplaceXsl(std::string& strFileName) {
  cniprv1::ReplaceXsl(strFileName);
  return false;
}

void clsCNIPRV1Server::GetIPList() { cniprv1::WalkResultPage(m_ResultListPacing); }

void clsCNIPRV1Server::DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) {
  switch (memberBit) {
    case wtDownBasicInf:
      cniprv1::DownBasicInf(lngCurWork, result);
      return;
    case wtDownAbstractPic:
      cniprv1::DownAbstractPic(lngCurWork, result);
      return;
    case wtDownLawStatus:
      // No result is passed here, so the caller's value stays as it was.
      cniprv1::DownLawStatus(lngCurWork, m_Request);
      return;
    case wtDownDoc:
      cniprv1::DownDoc(lngCurWork, result, m_dicFrontPageFiles);
      return;
    default:
      SiteServerBase::DownBody(memberBit, lngCurWork, result);
  }
}

}  // namespace brivo::adapters
