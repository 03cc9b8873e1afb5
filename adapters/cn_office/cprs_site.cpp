#include "adapters/cn_office/cprs_site.h"

#include "adapters/frame/case_objects.h"
#include "adapters/frame/site_server_base.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::cprs {

namespace {

const Site& ThreadSite() {
  const auto& site = ThreadAdapterState().g_Site;
  if (!site) com::Raise(com::kErrObjectNotSet, "g_Site");
  return *site;
}

bool IsChineseNumber(const std::string& appNO) {
  if (appNO.empty()) return false;
  if (appNO[0] >= '0' && appNO[0] <= '9') return true;
  return appNO.size() >= 2 && (appNO[0] == 'C' || appNO[0] == 'c') && (appNO[1] == 'N' || appNO[1] == 'n');
}

}  // namespace

std::string CaseKey(const std::string& url) {
  std::string key;
  ThreadCommon().RegMatch(url, "idk=(.*?)&", key);
  return key;
}

std::string SearchFolder() { return clsBllMain::GetServerFromHttp(ThreadSite().URL(), true); }

std::string PageFolder() { return clsBllMain::GetServerFromHttp(ThreadSite().PageURL(), true); }

std::string Language(const CaseInfo& c) { return c.CountryCode() == "CN" ? "&type=CN" : "&type=EN"; }

com::DictionaryRef JsonHeaders(bool withUserAgent) {
  com::DictionaryRef headers = com::Dictionary::Create();
  headers->Add(com::Variant("Content-Type"), com::Variant("application/json"));
  if (withUserAgent) headers->Add(com::Variant("User-Agent"), com::Variant(kUserAgent));
  return headers;
}

void SetTypeAndCountry(CaseInfo& c, const std::string& appNO) {
  if (IsChineseNumber(appNO)) {
    c.SetCaseTypeID(std::to_string(clsBllMain::GetCNIPType(appNO)));
    c.SetCountryCode("CN");
  } else {
    c.SetCaseTypeID("99");
    c.SetCountryCode(text::Left(appNO, 2));
  }
}

}  // namespace brivo::adapters::cprs
