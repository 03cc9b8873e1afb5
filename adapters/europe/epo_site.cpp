#include "adapters/europe/epo_site.h"

#include "adapters/frame/case_objects.h"
#include "engine/adapter_runtime.h"
#include "platform/text/utf16.h"
#include "adapters/frame/required_node.h"

namespace brivo::adapters::epo {

std::string MenuLink(const html::Document& casePage, std::string_view label) {
  const auto menu = casePage.GetElementById("epoContentLeft");
  if (!menu) return {};
  const std::string wanted = text::FoldCase(label);
  for (const html::Node& a : menu->GetElementsByTagName("A")) {
    if (text::FoldCase(a.InnerText()).find(wanted) == std::string::npos) continue;
    std::string link = Trimmed(a.GetAttribute("href").value_or(""));
    if (!link.empty()) return link;
  }
  return {};
}

std::string CaseMenuLink(std::string_view label) {
  std::string link = MenuLink(modCommon::HtmlDoc(), label);
  if (!link.empty()) clsBllMain::GetFullUrl(link, ThreadCase().URL());
  return link;
}

}  // namespace brivo::adapters::epo
