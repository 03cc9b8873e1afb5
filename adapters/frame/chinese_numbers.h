#pragma once
// The rules the Chinese sites share for what an application number says
// about its case: a Chinese number ("CN" in any letter case, or for most
// sites also a digit first) gives its type digit's case type and "CN"; any
// other number "99" and its first two characters. A listed number that
// begins with a digit is kept under "CN" and the number.

#include <string>
#include <string_view>

#include "engine/adapter_runtime.h"

namespace brivo::adapters {

// Which numbers count as Chinese.
enum class ChineseBy {
  kPrefixOrDigit,  // "CN" first, or a digit first
  kPrefixOnly,     // "CN" first
};

bool IsChineseNumber(std::string_view number, ChineseBy rule = ChineseBy::kPrefixOrDigit);
void SetTypeAndCountry(CaseInfo& c, const std::string& appNO, ChineseBy rule = ChineseBy::kPrefixOrDigit);

// A Chinese office application number as users write it: "CN" (in any
// letter case, or left out), 8 digits (before 2003) or 12, and the check
// digit (a digit or X), after a dot or not, or left out.
bool IsChineseApplicationNumber(std::string_view number);
// An accepted number in one form: "CN" in upper case when given, and the
// check digit, when given, after a dot and in upper case
// ("cn201210123456x" -> "CN201210123456.X").
std::string WrittenChineseApplicationNumber(std::string_view number);
// The form of IsChineseApplicationNumber, for a site class to name.
inline constexpr std::string_view kChineseApplicationFormId = "Host_FormChineseApplication";

// The duplicate-check key of a listed number: "CN" and the number when it
// begins with a digit, else the number.
std::string ChineseKey(const std::string& number);

}  // namespace brivo::adapters
