// The Australian, European, international and German offices' numbers, and
// any office's publication by its letters.

#include <algorithm>
#include <iterator>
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

namespace {

// A publication's year in full: four digits of 1978 (the first
// international publications) on, or the two that the numbers of 1978 to
// 2003 were printed with ("WO 98/12345").
std::optional<std::string> InternationalYear(std::string_view year) {
  if (year.size() == 2) {
    if (year >= "78") return "19" + std::string(year);
    if (year <= "03") return "20" + std::string(year);
    return std::nullopt;
  }
  if (year.size() == 4 && year >= "1978" && year <= "2099") return std::string(year);
  return std::nullopt;
}

}  // namespace

// "WO2010/123456", "WO 2010/123456 A1", "WO/2010/123456" (the register's
// own form), "WO 98/12345", "WO 1998/12345", "WO1998012345A1", "WO9812345":
// the year and the serial, which were printed with two and five digits
// before 2004. One form for every spelling: the year's four digits and the
// serial's six ("WO1998012345"), as the offices' databases now write them.
std::optional<OfficeNumber> ReadInternational(std::string_view text) {
  Reader r(text);
  if (!r.Take("WO")) return std::nullopt;
  if (!r.TakeOneOf(" -/")) r.TakeSeparatorBeforeDigit(".");
  const std::string_view head = r.Digits();
  std::string_view year = head;
  std::string_view serial;
  // The year apart from the serial by a slash, a hyphen or a blank ("WO
  // 2010 123456", as the service's original form writes it).
  if ((head.size() == 2 || head.size() == 4) && r.TakeSeparatorBeforeDigit("/- ")) {
    serial = r.Digits();
  } else if (head.size() >= 7 && head.size() <= 10) {
    // Without a slash: two digits of year and five or six of serial, or
    // four and five or six.
    year = head.substr(0, head.size() <= 8 ? 2 : 4);
    serial = head.substr(year.size());
  } else {
    return std::nullopt;
  }
  const auto fullYear = InternationalYear(year);
  if (!fullYear || serial.empty() || serial.size() > 6 || AllZeros(serial)) return std::nullopt;
  const auto kind = r.KindCode({"A1", "A2", "A3", "A4", "A8", "A9"});
  if (!kind) return std::nullopt;
  const std::string number = *fullYear + Padded(serial, 6);
  return OfficeNumber{"WO", number, number, *kind, number};
}

// "DE102010012345A1", "DE 10 2010 012 345 A1" (the type, the year and the
// serial as the office prints them), "DE19512345A1", "DE 195 12 345 A1",
// "DE 44 12 345 C2", "DE1234567".
std::optional<OfficeNumber> ReadGerman(std::string_view text) {
  Reader r(text);
  if (!r.TakePrefix("DE")) return std::nullopt;
  // The type, the year and the serial in its groups of three; the older
  // numbers as the office printed them, "195 12 345", "44 12 345".
  const std::vector<std::string_view> groups = DigitGroups(r, " ");
  if (groups.size() > 1 && !SizesAre(groups, {2, 4, 6}) && !SizesAre(groups, {2, 4, 3, 3}) &&
      !SizesAre(groups, {3, 2, 3}) && !SizesAre(groups, {2, 2, 3}))
    return std::nullopt;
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
  r.TakePrefix(country);
  const std::string_view digits = r.Digits();
  if (digits.empty() || AllZeros(digits) || digits.size() > 15) return std::nullopt;
  // "T1" to "T9": a European patent's translation ("ES2345678T3"); "A5" a
  // Swiss patent granted without examination ("CH712345A5").
  const auto kind = r.KindCode({"A", "B", "C", "U", "Y", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "B1",
                                "B2", "B3", "B4", "B8", "B9", "C1", "C2", "C3", "C4", "C8", "C9", "T1", "T2", "T3",
                                "T4", "T5", "T6", "T8", "T9", "U1", "U8", "U9", "Y1", "Y2"});
  if (!kind) return std::nullopt;
  const std::string number(digits);
  // Many offices number their utility models from one as their patents
  // ("AT12345U1", "AT12345B"): a utility model is another document.
  const bool utilityModel = kind->starts_with('U') || kind->starts_with('Y');
  return OfficeNumber{country, number, number, *kind, utilityModel ? number + "/U" : number};
}

// "AU 714567 B2", "AU6541196A": the six and seven digits the office gave
// its grants and publications before its application numbers served as
// them.
std::optional<OfficeNumber> ReadAustralianSerial(std::string_view text) {
  Reader r(text);
  if (!r.TakePrefix("AU")) return std::nullopt;
  const std::string_view digits = r.Digits();
  if ((digits.size() != 6 && digits.size() != 7) || digits[0] == '0') return std::nullopt;
  const auto kind = r.KindCode({"A", "B", "C", "A1", "B1", "B2", "B3", "C1", "C4"});
  if (!kind) return std::nullopt;
  const std::string number(digits);
  return OfficeNumber{"AU", number, number, *kind, number};
}

}  // namespace

std::optional<OfficeNumber> ReadAnyOffice(std::string_view text) {
  if (text.size() < 2 || !IsLetter(text[0]) || !IsLetter(text[1])) return std::nullopt;
  // The offices with a grammar of their own; the United States has two
  // series, its grants' and its publications'.
  using Grammar = std::optional<OfficeNumber> (*)(std::string_view);
  static constexpr std::pair<std::string_view, Grammar> kOffices[] = {
      {"US", ReadUsPatent},      {"US", ReadUsPublication}, {"AU", ReadAustralian}, {"AU", ReadAustralianSerial},
      {"CN", ReadChinesePublication}, {"JP", ReadJapanese}, {"KR", ReadKorean},   {"TW", ReadTaiwanese},
      {"EP", ReadEuropean},      {"WO", ReadInternational}, {"DE", ReadGerman},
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

namespace {

// An application number as its office prints it, in the form of its
// letters and digits alone: nullopt where the office has no such grammar
// here or the text is not one.
std::optional<std::string> PrintedApplication(const std::string& country, std::string_view text) {
  Reader r(text);
  if (country == "PC") {
    // "PCT/US2010/012345", "PCT/EP98/12345": the receiving office, the
    // year and the serial, as "WO2010US012345".
    if (!r.Take("PCT") || !r.TakeOneOf("/ ")) return std::nullopt;
    const std::string_view office = r.Rest().substr(0, 2);
    if (office.size() != 2 || !IsLetter(office[0]) || !IsLetter(office[1])) return std::nullopt;
    r.Take(office);
    const auto year = InternationalYear(r.Digits());
    if (!year || !r.TakeOneOf("/")) return std::nullopt;
    const std::string_view serial = r.Digits();
    if (serial.empty() || serial.size() > 6 || AllZeros(serial) || !r.AtEnd()) return std::nullopt;
    return "WO" + *year + std::string(office) + Padded(serial, 6);
  }
  r.TakePrefix(country);
  if (country == "JP") {
    // "JP 2010-123456", "JP H10-123456": the year in full and the serial.
    const auto read = ReadJapanese(text);
    if (!read || !read->kind.empty() || read->whole.size() != 11 || read->whole[4] != '-') return std::nullopt;
    return "JP" + read->whole.substr(0, 4) + read->whole.substr(5);
  }
  if (country == "US") {
    // "US 12/345,678": the series code and the serial; "US12345678" as it
    // is stored.
    const std::string_view code = r.Digits();
    std::string_view serial;
    if (code.size() == 8) {
      serial = code.substr(2);
    } else if (code.size() == 2 && r.Take("/")) {
      serial = r.Digits();
    }
    if (serial.size() != 6 || AllZeros(serial) || !r.AtEnd()) return std::nullopt;
    return "US" + std::string(code.substr(0, 2)) + std::string(serial);
  }
  if (country == "TW") {
    // "TW099123456": the year of the republic, the type and the serial.
    const auto read = ReadTaiwaneseApplication(text);
    if (!read) return std::nullopt;
    return "TW" + read->number;
  }
  if (country == "AU") {
    // "AU 2010 201 234": the year and the serial.
    const auto read = ReadAustralian(text);
    if (!read || !read->kind.empty()) return std::nullopt;
    return "AU" + read->number;
  }
  if (country == "IN") {
    // "IN201647012345": the year, the office and type and the serial. The
    // older "1234/DEL/2005" has no form the service is known to take.
    const auto read = ReadIndianApplication(text);
    if (!read || !read->kind.empty() || read->number.find('/') != std::string::npos) return std::nullopt;
    return "IN" + read->number;
  }
  return std::nullopt;
}

// "EP 08 012 345.6", "EP08012345": the year's two digits and a six-digit
// serial, then the check digit, which follows from them; the Open Patent
// Services write the year in full and the serial with seven digits
// ("EP20080012345"). The number as given; the patent the year in full and
// the serial, one for both.
std::optional<OfficeNumber> ReadEuropeanApplication(std::string_view text) {
  Reader r(text);
  r.TakePrefix("EP");
  const std::string_view digits = r.Digits();
  std::string year;
  std::string_view serial;
  if (digits.size() == 8) {
    // The office took its first applications in 1978.
    year = (digits.substr(0, 2) >= "78" ? "19" : "20") + std::string(digits.substr(0, 2));
    serial = digits.substr(2);
    if (r.Take(".") && !r.TakeOneOf("0123456789")) return std::nullopt;
  } else if (digits.size() == 11 && digits[4] == '0') {
    year = std::string(digits.substr(0, 4));
    serial = digits.substr(5);
    if (year < "1978" || year > "2099") return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (!r.AtEnd() || AllZeros(serial)) return std::nullopt;
  const std::string number(digits);
  return OfficeNumber{"EP", number, number, "", "EP" + year + std::string(serial)};
}

bool IsFullYear(std::string_view digits) {
  return digits.size() == 4 && (digits.starts_with("19") || digits.starts_with("20"));
}

// The types of the German office's numbers since 2004: 10 a patent
// application, 11 one that entered from an international application, 12
// a European patent's translation, 20 to 22 the same of utility models, 50
// a topography.
bool IsGermanType(std::string_view digits) {
  static constexpr std::string_view kTypes[] = {"10", "11", "12", "20", "21", "22", "50"};
  return std::find(std::begin(kTypes), std::end(kTypes), digits) != std::end(kTypes);
}

// The years of the German numbers of a type, a year and a serial, which
// began in 2004.
bool IsGermanYear(std::string_view digits) { return IsFullYear(digits) && digits >= "2004"; }

// Twelve German digits read in the office's printed order, the type, the
// year and the serial ("102020031234"), and in the Open Patent Services',
// the year first ("202010031234"): each reading in the printed order.
struct GermanReadings {
  std::optional<std::string> printed;
  std::optional<std::string> service;
};

GermanReadings ReadGermanTwelve(std::string_view digits) {
  GermanReadings readings;
  if (digits.size() != 12 || AllZeros(digits.substr(6))) return readings;
  if (IsGermanType(digits.substr(0, 2)) && IsGermanYear(digits.substr(2, 4))) readings.printed = std::string(digits);
  if (IsGermanYear(digits.substr(0, 4)) && IsGermanType(digits.substr(4, 2)))
    readings.service =
        std::string(digits.substr(4, 2)) + std::string(digits.substr(0, 4)) + std::string(digits.substr(6));
  return readings;
}

// Whether twelve German digits read in either order name two documents
// ("202020031234" is DE 20 2020 031 234 either way).
bool NameTwoGermanApplications(const GermanReadings& readings) {
  return readings.printed && readings.service && *readings.printed != *readings.service;
}

// Twelve German digits in the office's printed order with the blanks of its
// groups, "DE 20 2010 031 234".
std::string GermanPrintedGroups(const std::string& d) {
  return "DE " + d.substr(0, 2) + " " + d.substr(2, 4) + " " + d.substr(6, 3) + " " + d.substr(9);
}

// "DE 10 2010 012 345.6": the type, the year and the serial, then the check
// digit, which follows from them; before 2004 the type and the year's two
// digits, "DE 195 12 345.6"; either without its blanks; and the twelve
// digits as the Open Patent Services write them, the year first
// ("DE201910031234"). The number in the office's printed order, which
// names one document. Twelve digits without blanks or a check digit
// (which the service never writes) that both orders read name two
// documents ("DE202010031234": DE 20 2010 031 234, or DE 10 2020 031 234
// as the service writes it), and are read as neither: readings gets both.
std::optional<OfficeNumber> ReadGermanApplication(std::string_view text, GermanReadings* readings = nullptr) {
  Reader r(text);
  r.TakePrefix("DE");
  const std::vector<std::string_view> groups = DigitGroups(r, " ");
  if (!SizesAre(groups, {2, 4, 6}) && !SizesAre(groups, {2, 4, 3, 3}) && !SizesAre(groups, {3, 2, 3}) &&
      !SizesAre(groups, {12}) && !SizesAre(groups, {8}))
    return std::nullopt;
  const bool checked = r.Take(".");
  if (checked && !r.TakeOneOf("0123456789")) return std::nullopt;
  std::string digits = Joined(groups);
  if (!r.AtEnd() || AllZeros(digits)) return std::nullopt;
  if (SizesAre(groups, {12}) && !checked) {
    const GermanReadings read = ReadGermanTwelve(digits);
    if (NameTwoGermanApplications(read)) {
      if (readings != nullptr) *readings = read;
      return std::nullopt;
    }
    if (read.service && !read.printed) digits = *read.service;
  }
  return OfficeNumber{"DE", digits, digits, "", "DE" + digits};
}

// A PCT application as the Open Patent Services and the offices'
// databases write it: the year, the receiving office and the serial
// ("WO2010US012345"), which the service writes with five digits for older
// applications ("WO2008US86599" is PCT/US2008/086599). The number as
// written; the patent with the serial's six digits, which "PCT/US2010/
// 012345" is stored with.
std::optional<OfficeNumber> InternationalApplicationOfTheService(std::string_view text) {
  Reader r(text);
  if (!r.Take("WO")) return std::nullopt;
  const std::string_view year = r.Digits();
  const std::string_view office = r.Rest().substr(0, 2);
  if (year.size() != 4 || !InternationalYear(year) || office.size() != 2 || !IsLetter(office[0]) ||
      !IsLetter(office[1]))
    return std::nullopt;
  r.Take(office);
  const std::string_view serial = r.Digits();
  if ((serial.size() != 5 && serial.size() != 6) || AllZeros(serial) || !r.AtEnd()) return std::nullopt;
  const std::string head = std::string(year) + std::string(office);
  return OfficeNumber{"WO", head + std::string(serial), head + std::string(serial), "",
                      "WO" + head + Padded(serial, 6)};
}

// An application as the Open Patent Services write it: "JP20100123456",
// "US20080345678" (the year and a seven-digit serial); a Chinese one of
// 1985 to 2003 the year in full, the type digit and the five-digit serial
// after a zero ("CN19971012345" is 97 1 12345); a PCT application as
// above. The patent is the printed form's where that follows from it; a
// US application's series code does not follow from its year.
std::optional<OfficeNumber> ApplicationOfTheService(const std::string& country, std::string_view text) {
  if (country == "WO") return InternationalApplicationOfTheService(text);
  Reader r(text);
  if (!r.Take(country)) return std::nullopt;
  const std::string_view digits = r.Digits();
  if (!r.AtEnd()) return std::nullopt;
  const std::string number(digits);
  if ((country == "JP" || country == "US") && digits.size() == 11 && digits[4] == '0' &&
      IsFullYear(digits.substr(0, 4)) && !AllZeros(digits.substr(5))) {
    const std::string patent = country == "JP" ? number.substr(0, 4) + number.substr(5) : number;
    return OfficeNumber{country, number, number, "", country + patent};
  }
  if (country == "CN" && digits.size() == 11 && digits.substr(0, 4) >= "1985" && digits.substr(0, 4) <= "2003" &&
      std::string_view("12389").find(digits[4]) != std::string_view::npos && digits[5] == '0' &&
      !AllZeros(digits.substr(6))) {
    // The eight digits the office printed, which its sites take.
    const std::string printed = number.substr(2, 3) + number.substr(6);
    return OfficeNumber{country, number, number, "", country + printed};
  }
  return std::nullopt;
}

// The offices whose applications are read by a grammar of their own here.
bool HasApplicationGrammar(const std::string& country) {
  static constexpr std::string_view kOffices[] = {"AU", "CN", "DE", "EP", "IN", "JP",
                                                  "KR", "PC", "TW", "US", "WO", "ZL"};
  return std::find(std::begin(kOffices), std::end(kOffices), country) != std::end(kOffices);
}

}  // namespace

std::optional<OfficeNumber> ReadGermanFileNumber(std::string_view text) { return ReadGermanApplication(text); }

bool ApplicationFormsMeet(std::string_view country) {
  return country != "US" && HasApplicationGrammar(std::string(country));
}

std::optional<OfficeNumber> ReadAnyOfficeApplication(std::string_view text) {
  if (text.size() < 2 || !IsLetter(text[0]) || !IsLetter(text[1])) return std::nullopt;
  const std::string country(text.substr(0, 2));
  if (const auto epodoc = ApplicationOfTheService(country, text)) return epodoc;
  if (country == "CN" || country == "ZL") {
    auto read = ReadChineseApplication(text);
    if (read) read->number = read->whole = read->patent;
    if (read) read->patent = "CN" + read->patent;
    return read;
  }
  if (country == "EP") return ReadEuropeanApplication(text);
  if (country == "DE") return ReadGermanApplication(text);
  if (country == "KR") {
    // "KR 10-2010-0012345": the right's type, the year and the serial.
    auto read = ReadKoreanApplication(text);
    if (read) read->number = read->whole;
    if (read) read->patent = "KR" + read->patent;
    return read;
  }
  if (const auto printed = PrintedApplication(country, text)) {
    const std::string office = printed->substr(0, 2);
    const std::string number = printed->substr(2);
    return OfficeNumber{office, number, number, "", *printed};
  }
  // An office with a grammar here has no other applications: its
  // publications and grants ("WO2010123456", "US7654321", "TW201012345")
  // are no application's number.
  if (HasApplicationGrammar(country)) return std::nullopt;
  Reader r(text);
  r.TakePrefix(country);
  const std::string number(r.Digits());
  // The check digit after a dot follows from the number.
  if (r.Take(".") && !r.TakeOneOf("0123456789X")) return std::nullopt;
  if (number.empty() || AllZeros(number) || number.size() > 15 || !r.AtEnd()) return std::nullopt;
  return OfficeNumber{country, number, number, "", country + number};
}

std::vector<std::string> ApplicationsNamed(std::string_view text) {
  GermanReadings readings;
  if (!text.starts_with("DE") || ReadGermanApplication(text, &readings) || !readings.printed) return {};
  // As the office prints them: the type, the year and the serial's groups.
  return {GermanPrintedGroups(*readings.printed), GermanPrintedGroups(*readings.service)};
}

std::optional<std::string> GermanApplicationApart(std::string_view digits) {
  if (!NameTwoGermanApplications(ReadGermanTwelve(digits))) return std::nullopt;
  return GermanPrintedGroups(std::string(digits));
}

std::optional<std::string> ServiceApplicationInPrintedOrder(std::string_view text) {
  Reader r(text);
  if (!r.Take("DE")) return std::nullopt;
  const std::string_view digits = r.Digits();
  if (!r.AtEnd()) return std::nullopt;
  const GermanReadings readings = ReadGermanTwelve(digits);
  if (!readings.service) return std::nullopt;
  if (auto apart = GermanApplicationApart(*readings.service)) return apart;
  return "DE" + *readings.service;
}

std::optional<std::string> GermanApplicationForTheService(std::string_view text) {
  if (!text.starts_with("DE")) return std::nullopt;
  const auto read = ReadGermanApplication(text);
  if (!read || read->number.size() != 12) return std::nullopt;
  // The printed digits the service would read as another application, year first.
  if (!GermanApplicationApart(read->number)) return std::nullopt;
  const std::string& d = read->number;
  return "DE" + d.substr(2, 4) + d.substr(0, 2) + d.substr(6);
}

}  // namespace brivo::numbers
