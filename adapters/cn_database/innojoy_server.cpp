/*
 * Ties the InnoJoy functions to the adapter frame: it makes a case's address from its application
 * number, posts the search for the case and routes each download step to the function that does
 * it. GetBasePage has to run before the steps, because it fills the request headers and the parsed
 * search reply that they share. DownBody lends both as plain pointers, so the members stay the
 * owners, and it leaves a bit without a branch of its own to the base class.
 */
#include "adapters/cn_database/innojoy_server.h"

#include "adapters/cn_database/innojoy_actions.h"
#include "adapters/cn_database/innojoy_case_data.h"
#include "adapters/cn_database/innojoy_documents.h"
#include "adapters/cn_database/innojoy_result_list.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"

namespace brivo::adapters {

namespace {

const AdapterClass kClass{innojoy::kClassName,
                          252,
                          ReLogin::kDropSession,
                          0,
                          {"GetIPUrl", "GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus",
                           "DownPatentFamily", "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
                          FrontPage::kMergeKept,
                          true};

// The site's database code of a case type; empty for a type it has none for.
std::string DatabaseCode(int32_t caseType) {
  switch (static_cast<CaseTypeIDEnum>(caseType)) {
    case CaseTypeIDEnum::Invention: return "fmzl";
    case CaseTypeIDEnum::UtilityModel: return "syxx";
    case CaseTypeIDEnum::Design: return "wgzl";
    default: return {};
  }
}

}  // namespace

clsInnoJoyServer::clsInnoJoyServer() : SiteServerBase(kClass) {}

std::optional<bool> clsInnoJoyServer::GetIPUrl() {
  try {
    CaseInfo& c = ThreadCase();
    const std::string number = c.AppNO();
    if (number.empty()) return false;
    // The type is worked out for a Chinese number only; another number goes in as 0. A type
    // without a code ends the method before SetURL, so the case keeps the URL it had.
    const std::string db = DatabaseCode(IsChineseNumber(number) ? clsBllMain::GetCNIPType(number) : 0);
    if (db.empty()) return false;
    c.SetURL(innojoy::CaseAddress(c.AppNO(), db));
    return true;
  } catch (const com::ComError& e) {
    runtime::Log(runtime::ErrText(e, "GetIPUrl", kClass.name));
    return false;
  }
}

std::optional<bool> clsInnoJoyServer::GetBasePage() {
  try {
    // Dropped before anything can fail, so that a failed request does not leave the previous
    // case's reply for the download steps.
    m_dicSearchReply.reset();
    const innojoy::CaseKeys keys = innojoy::ReadCaseKeys();
    const std::string body = innojoy::SearchBody(keys);
    if (!m_dicHeaders) m_dicHeaders = com::Dictionary::Create();
    // The dictionary is kept from case to case. Emptying it takes out the last case's Referer
    // before the new one is added under the same key.
    m_dicHeaders->RemoveAll();
    // For keys dn "X" and db "fmzl" the Referer ends in "/patent/patent.shtml?docno=X&trsdb=fmzl".
    m_dicHeaders->Add(com::Variant("Referer"), com::Variant(CaseServer(innojoy::kWebHost) +
                                                            "/patent/patent.shtml?docno=" + keys.dn +
                                                            "&trsdb=" + keys.db));
    LogDebugLine(": GetBasePage: strTemp: " + body);
    if (!innojoy::SendAction(body, m_dicHeaders.get())) return false;
    m_dicSearchReply = innojoy::ReadReply();
    return m_dicSearchReply != nullptr;
  } catch (const com::ComError& e) {
    runtime::Log(runtime::ErrText(e, "GetBasePage", kClass.name));
    return false;
  }
}

void clsInnoJoyServer::GetIPList() { innojoy::WalkResultList(m_ResultListPacing); }

void clsInnoJoyServer::DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) {
  // memberBit picks the function, while lngCurWork is passed on unchanged. The calls for legal
  // status, family and citing take no result, so there the caller's value stands.
  switch (memberBit) {
    case wtDownBasicInf:
      innojoy::DownBasicInf(lngCurWork, m_dicSearchReply.get(), m_dicHeaders.get(), result);
      return;
    case wtDownAbstractPic:
      innojoy::DownAbstractPic(lngCurWork, m_dicSearchReply.get(), result);
      return;
    case wtDownLawStatus:
      innojoy::DownLawStatus(lngCurWork, m_dicHeaders.get());
      return;
    case wtDownFamily:
      innojoy::DownPatentFamily(lngCurWork, m_dicSearchReply.get(), m_dicHeaders.get());
      return;
    case wtDownCited:
      innojoy::DownDownPatentCiting(lngCurWork, m_dicHeaders.get());
      return;
    case wtDownDoc:
      innojoy::DownDoc(lngCurWork, m_dicFrontPageFiles, result);
      return;
    default:
      SiteServerBase::DownBody(memberBit, lngCurWork, result);
  }
}

}  // namespace brivo::adapters
