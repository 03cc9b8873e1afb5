#pragma once
// What every part of the EPO web search adapter shares: its class name, the
// menu links of the case page, and small readers of the pages' nodes.

#include <optional>
#include <string>
#include <string_view>

#include "platform/html/document.h"
#include "adapters/frame/required_node.h"
#include "adapters/frame/text_forms.h"

namespace brivo::adapters::epo {

inline constexpr std::string_view kClassName = "clsEPOServer";

// The link of the case page's menu ("epoContentLeft") whose text holds the
// label (any letter case), as written in the page and trimmed; empty when
// there is none.
std::string MenuLink(const html::Document& casePage, std::string_view label);
// MenuLink of the base page g_Doc, made absolute against the case's address;
// empty when there is none.
std::string CaseMenuLink(std::string_view label);

}  // namespace brivo::adapters::epo
