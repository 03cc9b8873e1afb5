#include "adapters/cn_database/soopat_site.h"

#include "engine/text/html_element_item.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::soopat {

namespace {

std::optional<html::Node> First(const com::DictionaryRef& found) {
  if (!found || found->Empty()) return std::nullopt;
  return ElementOf(found->Items().front());
}

}  // namespace

std::string ServerRoot() {
  const auto& site = ThreadAdapterState().g_Site;
  if (!site) com::Raise(com::kErrObjectNotSet, "g_Site");
  return clsBllMain::GetServerFromHttp(site->URL(), false);
}

std::optional<html::Node> FirstOfClass(const html::Node& root, std::string_view cls, std::string_view tag) {
  return First(modSearch::GetElementsByClassName(std::optional<html::Node>(root), cls, tag, true));
}

std::optional<html::Node> FirstOfClass(const html::Document& root, std::string_view cls, std::string_view tag) {
  return First(modSearch::GetElementsByClassName(root, cls, tag, true));
}

void SetTypeAndCountry(CaseInfo& c, const std::string& appNO) {
  const std::string first = text::Left(appNO, 2);
  if (text::EqualsIgnoreCase(first, "CN") || (!appNO.empty() && appNO[0] >= '0' && appNO[0] <= '9')) {
    c.SetCaseTypeID(std::to_string(clsBllMain::GetCNIPType(appNO)));
    c.SetCountryCode("CN");
  } else {
    c.SetCaseTypeID("99");
    c.SetCountryCode(first);
  }
}

}  // namespace brivo::adapters::soopat
