#pragma once
// The rule the Chinese sites share for what an application number says
// about its case: a Chinese number ("CN" in any letter case, or a digit
// first) gives its type digit's case type and "CN"; any other number "99"
// and its first two characters.

#include <string>
#include <string_view>

#include "engine/adapter_runtime.h"

namespace brivo::adapters {

bool IsChineseNumber(std::string_view number);
void SetTypeAndCountry(CaseInfo& c, const std::string& appNO);

}  // namespace brivo::adapters
