// The number rules: the key one patent's numbers share, Chinese numbers per
// site, the type digit of a Chinese application number, the padding of US
// patent numbers.

#include <cctype>
#include <string>

#include "bll/bll_main.h"
#include "bll/number_reader.h"
#include "bll/patent_number.h"
#include "bll/text_rules.h"
#include "platform/text/number_fold.h"
#include "platform/text/utf16.h"

namespace brivo {

std::string clsBllMain::PatentKey(const std::string& strNO, int32_t lngSiteID, int32_t lngType) {
  if (const auto kind = NumberKindOf(lngSiteID, lngType)) {
    if (const auto number = ReadPatentNumber(*kind, strNO)) return number->patent;
  }
  // A number of a type the site keeps none of, or one an earlier base holds
  // that its grammar does not read, compares as its text, blanks and letter
  // case aside.
  std::string key;
  for (const char c : text::FoldNumber(strNO)) {
    if (c != ' ') key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return key;
}

bool clsBllMain::NameOneDocument(const std::string& strA, const std::string& strB, int32_t lngSiteID,
                                 int32_t lngType) {
  return SameDocument(PatentKey(strA, lngSiteID, lngType), PatentKey(strB, lngSiteID, lngType));
}

bool clsBllMain::NamesAnyDocument(const std::string& strNO, int32_t lngSiteID, int32_t lngType) {
  return PatentKey(strNO, lngSiteID, lngType).ends_with(numbers::kAnyDocument);
}

int32_t clsBllMain::CheckIPNO(std::string& strNO, int32_t lngSiteID, int32_t lngType) {
  const auto site = static_cast<SiteEnum>(lngSiteID);
  if (lngType == ToInt(IPNOTypeEnum::IntAppNO)) {
    switch (site) {
      case SiteEnum::SIPO:
      case SiteEnum::SOOPAT:
        RemoveLeadingCN(strNO);
        break;
      case SiteEnum::PSS:
        AddCNBeforeDigit(strNO);
        StripCheckDigit(strNO);
        break;
      case SiteEnum::CNIPR:
      case SiteEnum::INNOJOY:
        AddCNBeforeDigit(strNO);
        break;
      case SiteEnum::CPRS:
        RemoveLeadingCN(strNO);
        StripCheckDigit(strNO);
        break;
      default:
        break;
    }
  } else if (lngType == ToInt(IPNOTypeEnum::IntPubNO)) {
    switch (site) {
      case SiteEnum::SIPO:
      case SiteEnum::CPRS:
      case SiteEnum::SOOPAT:
        RemoveLeadingCN(strNO);
        break;
      case SiteEnum::PSS:
      case SiteEnum::CNIPR:
        AddCNBeforeDigit(strNO);
        break;
      default:
        break;
    }
  }
  return 0;
}

int32_t clsBllMain::GetCNIPType(const std::string& strAppNO) {
  const bool withCN = StartsWithCN(strAppNO);
  if (!withCN && !StartsWithDigit(strAppNO)) return ToInt(CaseTypeIDEnum::Other);
  std::string digit;
  if (const auto digits = ChineseApplicationDigits(strAppNO)) {
    // The number's own type digit, after its year: the 3rd of eight digits,
    // the 5th of twelve, whether the check digit is written or not
    // ("98123456" is an invention's, not a design's).
    digit = digits->substr(digits->size() == 8 ? 2 : 4, 1);
  } else {
    // What is no application number by its grammar: by the text's length,
    // old numbers having eight digits, new ones twelve.
    const std::size_t length = text::Utf16Length(strAppNO);
    const std::size_t position = withCN ? (length == 12 ? 5 : 7) : (length == 10 ? 3 : 5);
    digit = text::Mid(strAppNO, position - 1, 1);
  }
  if (digit == "1" || digit == "8") return ToInt(CaseTypeIDEnum::Invention);
  if (digit == "2" || digit == "9") return ToInt(CaseTypeIDEnum::UtilityModel);
  if (digit == "3") return ToInt(CaseTypeIDEnum::Design);
  return ToInt(CaseTypeIDEnum::Other);
}

bool clsBllMain::CorrectUSPATFTNO(std::string& strIPNO) {
  if (strIPNO.empty()) return false;
  std::string number;
  for (char c : strIPNO) {
    if (c != ',') number += c;
  }
  if (text::Utf16Length(number) >= 7) return false;
  // The prefix (D, RE, PP, ...) runs up to the first digit; the rest must be
  // a number. A text without one is left as it is.
  const std::size_t firstDigit = number.find_first_of("0123456789");
  if (firstDigit == std::string::npos) return false;
  const std::string prefix = number.substr(0, firstDigit);
  const std::string digits = number.substr(firstDigit);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return false;

  // "0,000,000" of the number, cut to the last 7 - len(prefix) digits.
  const std::string padded = std::string(7 - digits.size(), '0') + digits;
  const std::string grouped = padded.substr(0, 1) + "," + padded.substr(1, 3) + "," + padded.substr(4, 3);
  std::size_t keep = 7 - text::Utf16Length(prefix);
  std::size_t start = grouped.size();
  while (keep > 0 && start > 0) {
    --start;
    if (grouped[start] != ',') --keep;
  }
  strIPNO = prefix + grouped.substr(start);
  return true;
}

}  // namespace brivo
