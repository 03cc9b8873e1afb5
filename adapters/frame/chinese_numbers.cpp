#include "adapters/frame/chinese_numbers.h"

#include <cctype>

#include "platform/text/utf16.h"

namespace brivo::adapters {

bool IsChineseNumber(std::string_view number) {
  if (number.empty()) return false;
  if (std::isdigit(static_cast<unsigned char>(number[0]))) return true;
  return number.size() >= 2 && std::toupper(static_cast<unsigned char>(number[0])) == 'C' &&
         std::toupper(static_cast<unsigned char>(number[1])) == 'N';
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

}  // namespace brivo::adapters
