#include "adapters/frame/chinese_numbers.h"

#include <cctype>

#include "platform/text/utf16.h"

namespace brivo::adapters {

namespace {

bool DigitFirst(std::string_view number) {
  return !number.empty() && std::isdigit(static_cast<unsigned char>(number[0]));
}

}  // namespace

bool IsChineseNumber(std::string_view number, ChineseBy rule) {
  if (rule == ChineseBy::kPrefixOrDigit && DigitFirst(number)) return true;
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

std::string ChineseKey(const std::string& number) { return DigitFirst(number) ? "CN" + number : number; }

}  // namespace brivo::adapters
