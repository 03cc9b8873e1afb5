#include "adapters/cn_office/cprs_site.h"

#include "adapters/frame/case_objects.h"
#include "adapters/frame/site_server_base.h"

namespace brivo::adapters::cprs {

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

}  // namespace brivo::adapters::cprs
