#include "adapters/europe/epo_ops_server.h"

namespace brivo::adapters {

namespace {

// The front page is merged from the first pages DownDoc kept for the case.
const AdapterClass kClass{
    "clsEPO_OPSServer",
    11,
    ReLogin::kFlagOnly,
    0,
    {"LoginServer", "CheckNumber", "GetBasePage", "DownBasicInf", "GetImageDoc", "DownAbstractPic", "DownLawStatus",
     "DownPatentFamily", "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
    FrontPage::kMergeKept};

}  // namespace

clsEPO_OPSServer::clsEPO_OPSServer() : SiteServerBase(kClass) {}

// Without a login (a new thread, a re-login, a refused token) the token and
// the session start again.
void clsEPO_OPSServer::PrepareRun() {
  AdapterState& s = ThreadAdapterState();
  if (!s.g_bLogin) {
    m_strBaseUrl.clear();
    m_strToken.clear();
    m_strHost.clear();
    DropSession();
  }
  m_dicImageDocs.reset();
  m_strImageDocFailure.clear();
  m_dicHeaders.reset();
  m_dicFrontPageFiles.reset();
  if (m_strBaseUrl.empty() && s.g_Site) m_strBaseUrl = s.g_Site->URL();
}

void clsEPO_OPSServer::DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) {
  switch (memberBit) {
    case wtDownBasicInf:
      DownBasicInfBody(lngCurWork, result);
      return;
    case wtDownAbstractPic:
      DownAbstractPicBody(lngCurWork, result);
      return;
    case wtDownLawStatus:
      DownLawStatusBody(lngCurWork);
      return;
    case wtDownFamily:
      DownPatentFamilyBody(lngCurWork);
      return;
    case wtDownCited:
      DownDownPatentCitingBody(lngCurWork);
      return;
    case wtDownDoc:
      DownDocBody(lngCurWork, result);
      return;
    default:
      SiteServerBase::DownBody(memberBit, lngCurWork, result);
      return;
  }
}

com::DictionaryRef clsEPO_OPSServer::CaseHeaders() const {
  auto headers = com::Dictionary::Create();
  // The service's own spelling; with a Content-Type the engine adds no form type.
  headers->Add(com::Variant("Content-Type"), com::Variant("plain/text"));
  headers->Add(com::Variant("Cache-Control"), com::Variant("no-cache"));
  headers->Add(com::Variant("Pragma"), com::Variant("no-cache"));
  AddTokenHeaders(*headers);
  return headers;
}

void clsEPO_OPSServer::AddTokenHeaders(com::Dictionary& headers) const {
  if (m_strToken.empty()) return;
  headers.Set(com::Variant("Authorization"), com::Variant("Bearer " + m_strToken));
  // An empty Host header would make every request a bad one.
  if (!m_strHost.empty()) headers.Set(com::Variant("Host"), com::Variant(m_strHost));
}

}  // namespace brivo::adapters
