#include "adapters/east_asia/kr_po_server.h"

#include "adapters/east_asia/kr_po_case_page.h"
#include "adapters/east_asia/kr_po_documents.h"
#include "adapters/east_asia/kr_po_result_list.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{krpo::kClassName,
                          70,
                          ReLogin::kDropSession,
                          wtDownLawStatus | wtDownFamily | wtDownCited,
                          {"GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
                          FrontPage::kMergeFresh};

}  // namespace

clsKR_POServer::clsKR_POServer() : SiteServerBase(kClass) {}

std::optional<std::string> clsKR_POServer::CaseAddress(const CaseInfo& c) const { return krpo::CaseAddress(c); }

std::optional<bool> clsKR_POServer::GetBasePage() {
  try {
    return krpo::FetchBasePage(m_strBaseUrl);
  } catch (const com::ComError& e) {
    runtime::Log(runtime::ErrText(e, "GetBasePage", kClass.name));
    return false;
  }
}

void clsKR_POServer::GetIPList() { krpo::WalkResultList(m_ResultListPacing); }

void clsKR_POServer::DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) {
  switch (memberBit) {
    case wtDownBasicInf:
      krpo::DownBasicInf(lngCurWork, result);
      return;
    case wtDownAbstractPic:
      krpo::DownAbstractPic(lngCurWork, result);
      return;
    case wtDownDoc:
      krpo::DownDoc(lngCurWork, result, m_strBaseUrl, m_dicFrontPageFiles);
      return;
    default:
      SiteServerBase::DownBody(memberBit, lngCurWork, result);
  }
}

}  // namespace brivo::adapters
