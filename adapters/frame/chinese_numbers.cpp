/*
 * Judges application numbers by their first characters and rewrites them into common forms. The
 * prefix test picks a case's type and country, while the stricter form test guards the rewriting,
 * which hands back an unaccepted number unchanged. The functions keep no state between calls.
 */
#include "adapters/frame/chinese_numbers.h"

#include <algorithm>
#include <cctype>

#include "bll/text_rules.h"
#include "platform/text/utf16.h"

namespace brivo::adapters {

namespace {

bool DigitFirst(std::string_view number) {
  return !number.empty() && std::isdigit(static_cast<unsigned char>(number[0]));
}

}  // namespace

bool IsChineseNumber(std::string_view number, ChineseBy rule) {
  if (rule == ChineseBy::kPrefixOrDigit && DigitFirst(number)) return true;
  // The size test comes first, so an empty or one-character number is not read past its end.
  return number.size() >= 2 && std::toupper(static_cast<unsigned char>(number[0])) == 'C' &&
         std::toupper(static_cast<unsigned char>(number[1])) == 'N';
}

void SetTypeAndCountry(CaseInfo& c, const std::string& appNO, ChineseBy rule) {
  if (IsChineseNumber(appNO, rule)) {
    c.SetCaseTypeID(std::to_string(clsBllMain::GetCNIPType(appNO)));
    c.SetCountryCode("CN");
  } else {
    c.SetCaseTypeID("99");
    c.SetCountryCode(text::Left(appNO, 2));
  }
}

bool IsChineseApplicationNumber(std::string_view number) { return ChineseApplicationDigits(number).has_value(); }

std::string WrittenChineseApplicationNumber(std::string_view number) {
  if (!IsChineseApplicationNumber(number)) return std::string(number);
  std::string written;
  if (IsChineseNumber(number, ChineseBy::kPrefixOnly)) {
    written = "CN";
    number.remove_prefix(2);
  }
  // The search gives npos when only digits are left; min turns that into the length.
  std::size_t digits = std::min(number.find_first_not_of("0123456789"), number.size());
  // A run of 9 or 13 digits ends in the check digit.
  if (digits == 9 || digits == 13) --digits;
  // For an accepted "021234567" the count fell from 9 to 8, so "7" is left over as the check
  // digit: "02123456.7".
  written += number.substr(0, digits);
  std::string_view check = number.substr(digits);
  if (check.starts_with('.')) check.remove_prefix(1);
  if (!check.empty()) {
    written += '.';
    written += static_cast<char>(std::toupper(static_cast<unsigned char>(check[0])));
  }
  return written;
}

std::string ChineseKey(const std::string& number) { return DigitFirst(number) ? "CN" + number : number; }

}  // namespace brivo::adapters
