// The Australian, European, international and German offices' numbers, and
// any office's publication by its letters.

#include <string>
#include <utility>

#include "bll/number_reader.h"
#include "bll/office_numbers.h"

namespace brivo::numbers {

// "2010201234", "AU2010201234", "au 2010201234 A1", "AU 2011 000 001": the
// year and six digits.
std::optional<OfficeNumber> ReadAustralian(std::string_view text) {
  Reader r(text);
  r.TakePrefix("AU");
  // The year apart from the serial, as the office prints it, the serial
  // in its groups of three or not.
  const std::vector<std::string_view> groups = DigitGroups(r, " ");
  if (groups.size() > 1 && !SizesAre(groups, {4, 6}) && !SizesAre(groups, {4, 3, 3})) return std::nullopt;
  const std::string digits = Joined(groups);
  if (digits.size() != 10 || !(digits.starts_with("19") || digits.starts_with("20")) ||
      AllZeros(std::string_view(digits).substr(4)))
    return std::nullopt;
  const auto kind = r.KindCode({"A", "B", "C", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "B1", "B2", "B3",
                                "B4", "B8", "B9", "C1", "C4", "C8"});
  if (!kind) return std::nullopt;
  return OfficeNumber{"AU", digits, digits, *kind, digits};
}

// "EP1234567", "EP 1 234 567 B1", "EP0123456A1", "EP123456A1": seven
// digits, the older numbers with zeros before them, as the office prints
// them. The record of a publication holds each stage, so kind codes do not
// tell a patent apart.
std::optional<OfficeNumber> ReadEuropean(std::string_view text) {
  Reader r(text);
  if (!r.TakePrefix("EP")) return std::nullopt;
  const std::string_view digits = r.Digits();
  if (digits.empty() || digits.size() > 7 || AllZeros(digits)) return std::nullopt;
  const auto kind = r.KindCode({"A1", "A2", "A3", "A4", "A8", "A9", "B1", "B2", "B3", "B8", "B9"});
  if (!kind) return std::nullopt;
  const std::string number = Padded(Significant(digits), 7);
  return OfficeNumber{"EP", number, number, *kind, number};
}

// "WO2010/123456", "WO 2010/123456 A1", "WO98/12345", "WO2010123456": the
// year and the serial (six digits from 2004, five before).
std::optional<OfficeNumber> ReadInternational(std::string_view text) {
  Reader r(text);
  if (!r.TakePrefix("WO")) return std::nullopt;
  const std::string_view head = r.Digits();
  std::string number;
  if ((head.size() == 2 || head.size() == 4) && r.TakeSeparatorBeforeDigit("/-")) {
    const std::string_view serial = r.Digits();
    if (serial.size() > 6 || AllZeros(serial)) return std::nullopt;
    number = std::string(head) + Padded(serial, head.size() == 4 && head >= "2004" ? 6 : 5);
  } else if (head.size() >= 7 && head.size() <= 10 && !AllZeros(head)) {
    number = std::string(head);
  } else {
    return std::nullopt;
  }
  const auto kind = r.KindCode({"A1", "A2", "A3", "A4", "A8", "A9"});
  if (!kind) return std::nullopt;
  return OfficeNumber{"WO", number, number, *kind, number};
}

// "DE102010012345A1", "DE 10 2010 012 345 A1" (the type, the year and the
// serial as the office prints them), "DE19512345A1", "DE1234567".
std::optional<OfficeNumber> ReadGerman(std::string_view text) {
  Reader r(text);
  if (!r.TakePrefix("DE")) return std::nullopt;
  // The type, the year and the serial in its groups of three.
  const std::vector<std::string_view> groups = DigitGroups(r, " ");
  if (groups.size() > 1 && !SizesAre(groups, {2, 4, 6}) && !SizesAre(groups, {2, 4, 3, 3})) return std::nullopt;
  const std::string digits = Joined(groups);
  if ((digits.size() != 7 && digits.size() != 8 && digits.size() != 12) || AllZeros(digits)) return std::nullopt;
  const auto kind = r.KindCode({"A", "B", "C", "U", "A1", "A2", "A3", "A5", "A8", "A9", "B1", "B2", "B3", "B4", "B8",
                                "B9", "C1", "C2", "C3", "C5", "C8", "C9", "T1", "T2", "T3", "T4", "T5", "T8", "T9",
                                "U1", "U8", "U9"});
  if (!kind) return std::nullopt;
  return OfficeNumber{"DE", digits, digits, *kind, digits};
}

namespace {

// The letters, digits and kind code of an office without a grammar of its
// own.
std::optional<OfficeNumber> ReadOtherOffice(std::string_view text) {
  Reader r(text);
  const std::string country(text.substr(0, 2));
  r.Take(country);
  r.TakeOneOf(" -");
  const std::string_view digits = r.Digits();
  if (digits.empty() || AllZeros(digits) || digits.size() > 15) return std::nullopt;
  const auto kind = r.KindCode({"A", "B", "C", "U", "Y", "A1", "A2", "A3", "A4", "A8", "A9", "B1", "B2", "B3", "B4",
                                "B8", "B9", "C1", "C2", "C3", "C4", "C8", "C9", "U1", "U8", "U9", "Y1", "Y2"});
  if (!kind) return std::nullopt;
  const std::string number(digits);
  // Many offices number their utility models from one as their patents
  // ("AT12345U1", "AT12345B"): a utility model is another document.
  const bool utilityModel = kind->starts_with('U') || kind->starts_with('Y');
  return OfficeNumber{country, number, number, *kind, utilityModel ? number + "/U" : number};
}

}  // namespace

std::optional<OfficeNumber> ReadAnyOffice(std::string_view text) {
  if (text.size() < 2 || !IsLetter(text[0]) || !IsLetter(text[1])) return std::nullopt;
  // The offices with a grammar of their own; the United States has two
  // series, its grants' and its publications'.
  using Grammar = std::optional<OfficeNumber> (*)(std::string_view);
  static constexpr std::pair<std::string_view, Grammar> kOffices[] = {
      {"US", ReadUsPatent},  {"US", ReadUsPublication}, {"AU", ReadAustralian}, {"CN", ReadChinesePublication},
      {"JP", ReadJapanese},  {"KR", ReadKorean},        {"TW", ReadTaiwanese},  {"EP", ReadEuropean},
      {"WO", ReadInternational}, {"DE", ReadGerman},
  };
  const std::string_view country = text.substr(0, 2);
  std::optional<OfficeNumber> read;
  bool own = false;
  for (const auto& [office, grammar] : kOffices) {
    if (office != country) continue;
    own = true;
    read = grammar(text);
    if (read) break;
  }
  if (!own) read = ReadOtherOffice(text);
  if (read) read->patent = read->country + read->patent;
  return read;
}

std::optional<OfficeNumber> ReadAnyOfficeApplication(std::string_view text) {
  if (text.size() < 2 || !IsLetter(text[0]) || !IsLetter(text[1])) return std::nullopt;
  const std::string country(text.substr(0, 2));
  if (country == "CN" || country == "ZL") {
    auto read = ReadChineseApplication(text);
    if (read) read->number = read->whole = read->patent;
    if (read) read->patent = "CN" + read->patent;
    return read;
  }
  Reader r(text);
  r.TakePrefix(country);
  const std::string number(r.Digits());
  // The check digit after a dot follows from the number.
  if (r.Take(".") && !r.TakeOneOf("0123456789X")) return std::nullopt;
  if (number.empty() || AllZeros(number) || number.size() > 15 || !r.AtEnd()) return std::nullopt;
  return OfficeNumber{country, number, number, "", country + number};
}

}  // namespace brivo::numbers
