// The Chinese, Japanese, Korean, Taiwanese and Indian offices' numbers.

#include <algorithm>
#include <string>

#include "bll/number_reader.h"
#include "bll/office_numbers.h"
#include "bll/text_rules.h"

namespace brivo::numbers {

// "CN201010123456.7", "2010101234567", "CN 2010 1 0123456.7" (the groups a
// filing receipt prints), "ZL201010123456.7" (a patent certificate's). The
// number is the digits and the check digit after a dot, "CN" before them
// when a prefix was typed; the patent is the digits, which the check digit
// follows from.
std::optional<OfficeNumber> ReadChineseApplication(std::string_view text) {
  Reader r(text);
  const bool prefixed = r.TakePrefix("CN") || r.TakePrefix("ZL");
  std::vector<std::string_view> groups = DigitGroups(r, " ");
  // The year, the type digit and the serial.
  if (groups.size() > 1 && !SizesAre(groups, {4, 1, 7}) && !SizesAre(groups, {2, 1, 5})) return std::nullopt;
  std::string rest = Joined(groups);
  rest += r.Rest();
  const auto digits = ChineseApplicationDigits(rest);
  if (!digits) return std::nullopt;
  std::string check = rest.substr(digits->size());
  if (check.starts_with('.')) check.erase(0, 1);
  std::string number = (prefixed ? "CN" : "") + *digits;
  if (!check.empty()) number += "." + check;
  return OfficeNumber{"CN", number, number, "", *digits};
}

// "CN101234567A", "CN 101 234 567 A", "1234567": seven digits before 2007,
// nine since, eight for the first years. One application's publication and
// grant share it, but for the examined application (B) of the seven- and
// eight-digit series, a document of its own.
std::optional<OfficeNumber> ReadChinesePublication(std::string_view text) {
  Reader r(text);
  r.TakePrefix("CN");
  const std::string_view digits = r.Digits();
  if (digits.size() < 7 || digits.size() > 9 || digits[0] == '0') return std::nullopt;
  const auto kind = r.KindCode({"A", "B", "C", "U", "Y", "S", "D", "A8", "A9", "B8", "B9", "C8", "C9", "U8", "U9",
                                "Y8", "Y9", "S8", "S9"});
  if (!kind) return std::nullopt;
  const std::string number(digits);
  const bool older = digits.size() < 9;
  // Without its kind code (the Open Patent Services drop it) an older
  // number is either document.
  const std::string document = !older ? "" : kind->empty() ? std::string(kAnyDocument) : kind->starts_with('B') ? "/B" : "";
  return OfficeNumber{"CN", number, number, *kind, number + document};
}

// "2005-123456", "JP2005-123456 A", "H10-123456" (the era's year), the
// office's abstracts' "11-204957(1999)", "JPH10123456A", the seven digits
// of a grant or registration ("JP3123456 B2"), and the citation form with
// the kind code before the number ("JP-A-2005-123456", "JP-B2-3123456",
// "JP-A-10-123456" of Heisei 10, "JP-A-63-123456" of Showa 63).
// Whole: the year in full, a hyphen and the six-digit serial, or the
// grant's digits; a grant and a utility model's registration share
// numbers, told apart by the kind code.
std::optional<OfficeNumber> ReadJapanese(std::string_view text) {
  Reader r(text);
  // The citation's kind code: one letter, or a letter and a digit, between
  // hyphens; an era's year ("JP-H10-123456") is none.
  std::string cited;
  if (r.Take("JP-")) {
    const std::string_view rest = r.Rest();
    const std::size_t dash = rest.find('-');
    if ((dash == 1 || (dash == 2 && IsDigit(rest[1]))) && IsLetter(rest[0])) {
      cited = std::string(rest.substr(0, dash));
      r.Back(r.At() + dash + 1);
    }
  } else {
    r.TakePrefix("JP");
  }
  char era = 0;
  if ((r.Next() == 'H' || r.Next() == 'S') && IsDigit(r.After())) {
    era = r.Next();
    r.TakeOneOf("HS");
  }
  const std::string_view head = r.Digits();
  std::string_view year;
  std::string_view serial;
  std::string number;
  int eraYear = 0;
  bool eraLeftOut = false;
  if (r.TakeSeparatorBeforeDigit("-/ ")) {
    serial = r.Digits();
    if (head.size() == 4 && !era) {
      year = head;
    } else if (head.size() <= 2 && !head.empty()) {
      eraYear = std::stoi(std::string(head));
      // The abstracts print the year after the era's: "11-204957(1999)".
      if (!era && r.Take("(")) {
        year = r.Digits();
        if (year.size() != 4 || !r.Take(")")) return std::nullopt;
        // The year in full is the era's: Heisei's or Showa's.
        const std::string full(year);
        if (full != std::to_string(1988 + eraYear) && full != std::to_string(1925 + eraYear)) return std::nullopt;
      } else if (!era) {
        // A citation writes the era's year without its era, with a kind
        // code ("JP-A-10-123456", "JP 10-123456 A"); from 2000 the year was
        // printed in full, so a year past 11 is Showa's ("JP-A-63-123456"
        // of 1988), which the era's bounds below check.
        era = eraYear > 11 ? 'S' : 'H';
        eraLeftOut = true;
      }
    } else {
      return std::nullopt;
    }
  } else if (era && head.size() == 8) {
    eraYear = std::stoi(std::string(head.substr(0, 2)));
    serial = head.substr(2);
  } else if (!era && head.size() == 10 && (head.starts_with("19") || head.starts_with("20"))) {
    year = head.substr(0, 4);
    serial = head.substr(4);
  } else if (!era && !head.empty() && head.size() <= 7 && !AllZeros(head)) {
    number = std::string(Significant(head));
  } else {
    return std::nullopt;
  }
  std::string fullYear(year);
  if (number.empty()) {
    if (serial.empty() || serial.size() > 6 || AllZeros(serial)) return std::nullopt;
    // Showa ran 64 years, Heisei 31: another era's year names no document.
    if (era && (eraYear < 1 || eraYear > (era == 'H' ? 31 : 64))) return std::nullopt;
    if (era) fullYear = std::to_string((era == 'H' ? 1988 : 1925) + eraYear);
    if (!(fullYear >= "1950" && fullYear <= "2099")) return std::nullopt;
  }
  const auto kindCode = [](Reader& k) {
    return k.KindCode({"A", "A1", "B", "B1", "B2", "B3", "C", "S", "U", "U1", "Y", "Y1", "Y2"});
  };
  Reader citedKind(cited);
  // A citation's kind code is its only one.
  const auto kind = cited.empty() ? kindCode(r) : r.AtEnd() ? kindCode(citedKind) : std::nullopt;
  if (!kind || (eraLeftOut && kind->empty())) return std::nullopt;
  // A patent's examined publication or grant (B, C), a utility model's
  // (U, Y) and a design's (S) are other documents than an application's
  // publication (A) of the same number; a kind code left out names the
  // publication of a year-form number, of a grant's number any of them (the
  // Open Patent Services write "JP3123456" for "JP3123456 B2").
  std::string document;
  if (!kind->empty() && (*kind)[0] != 'A') document = std::string("/") + ((*kind)[0] == 'C' ? 'B' : (*kind)[0]);
  if (!number.empty()) {
    if (kind->empty()) document = kAnyDocument;
    if (document.empty()) document = "/A";
    return OfficeNumber{"JP", number, number, *kind, number + document};
  }
  const std::string six = Padded(serial, 6);
  const std::string opsNumber =
      era ? std::string(1, era) + Padded(std::to_string(eraYear), 2) + six : fullYear + six;
  return OfficeNumber{"JP", opsNumber, fullYear + "-" + six, *kind, fullYear + six + document};
}

// "10-2010-0012345", "1020100012345", "10 2010 0012345": the right's type
// (10 patent, 20 utility model, 30 design), the year and a seven-digit
// serial, which an application and its publication share; a grant's
// "10-1234567", "10-1234567-0000" on its registration. The site writes
// them without hyphens; the Open Patent Services write a publication as
// the year and serial and its kind code ("KR20100012345A").
std::optional<OfficeNumber> ReadKorean(std::string_view text) {
  Reader r(text);
  r.TakePrefix("KR");
  std::vector<std::string_view> groups = DigitGroups(r, "- ");
  // A registration as its certificate writes it, "10-1234567-0000": the
  // grant's number and four zeros.
  if (SizesAre(groups, {2, 7, 4}) && AllZeros(groups[2])) groups.pop_back();
  std::string digits = Joined(groups);
  const bool grouped = groups.size() > 1;
  if (grouped && !SizesAre(groups, {2, 4, 7}) && !SizesAre(groups, {2, 7})) return std::nullopt;
  const auto kind = r.KindCode({"A", "B", "B1", "U", "Y", "Y1", "S"});
  if (!kind) return std::nullopt;
  // The rights of patents; the office's 40 numbers trademarks, which are none.
  const auto type = [](std::string_view d) { return d == "10" || d == "20" || d == "30"; };
  const auto year = [](std::string_view y) { return y.starts_with("19") || y.starts_with("20"); };
  if (digits.size() == 11 && !grouped && year(digits) && !AllZeros(digits.substr(4))) {
    // The year and serial alone, as the Open Patent Services write a
    // publication: a kind code tells the right's type; without one (the
    // service drops it) the number is any right's of that year and serial.
    if (kind->empty()) return OfficeNumber{"KR", digits, digits, "", digits + std::string(kAnyDocument)};
    const char k = (*kind)[0];
    digits = (k == 'U' || k == 'Y' ? "20" : k == 'S' ? "30" : "10") + digits;
  }
  // A kind code names the right's type: a utility model's (U, Y) or a
  // design's (S) is never a patent's of the same digits.
  if (!kind->empty()) {
    const char k = (*kind)[0];
    const std::string_view named = k == 'U' || k == 'Y' ? "20" : k == 'S' ? "30" : "10";
    if ((digits.size() == 13 || digits.size() == 9) && !digits.starts_with(named)) return std::nullopt;
  }
  if (digits.size() == 13 && type(digits.substr(0, 2)) && year(digits.substr(2, 4)) && !AllZeros(digits.substr(6))) {
    // Written as the year and serial, the number keeps its right's type in
    // its publication's kind code.
    const std::string published = digits.starts_with("20") ? "U" : digits.starts_with("30") ? "S" : "A";
    // The patent: the year and serial, then the right where it is not a
    // patent's.
    const std::string right = digits.starts_with("20") ? "/U" : digits.starts_with("30") ? "/S" : "";
    return OfficeNumber{"KR", digits.substr(2), digits, kind->empty() ? published : *kind, digits.substr(2) + right};
  }
  if (digits.size() == 9 && type(digits.substr(0, 2)) && !AllZeros(digits.substr(2)))
    return OfficeNumber{"KR", digits, digits, *kind, digits};
  return std::nullopt;
}

std::optional<OfficeNumber> ReadKoreanApplication(std::string_view text) {
  // A kind code names a publication or a grant.
  const std::string_view digits = text.starts_with("KR") ? text.substr(2) : text;
  if (std::any_of(digits.begin(), digits.end(), IsLetter)) return std::nullopt;
  auto read = ReadKorean(text);
  if (read && read->whole.size() == 9) read.reset();
  return read;
}

std::optional<std::string> KoreanApplicationOfPublication(std::string_view application,
                                                          std::string_view publication) {
  if (!application.starts_with("KR") || !publication.starts_with("KR")) return std::nullopt;
  const auto app = ReadKoreanApplication(application);
  if (!app || !app->patent.ends_with(kAnyDocument)) return std::nullopt;
  const auto pub = ReadKorean(publication);
  if (!pub || pub->kind.empty()) return std::nullopt;
  const char k = pub->kind[0];
  const std::string_view right = k == 'U' || k == 'Y' ? "20" : k == 'S' ? "30" : "10";
  return "KR" + std::string(right) + app->number;
}

// "201647012345", "IN201647012345", "201647012345 A": the year, the office
// and type and a six-digit serial; before 2007 "1234/DEL/2005", "1234/
// DELNP/2005" (the serial, the office and the year).
std::optional<OfficeNumber> ReadIndianApplication(std::string_view text) {
  Reader r(text);
  r.TakePrefix("IN");
  const std::string_view digits = r.Digits();
  std::string number;
  if (digits.size() == 12 && (digits.starts_with("19") || digits.starts_with("20")) && !AllZeros(digits.substr(6))) {
    number = std::string(digits);
  } else if (!digits.empty() && digits.size() <= 6 && !AllZeros(digits) && r.Take("/")) {
    std::string office;
    while (IsLetter(r.Next())) {
      office += r.Next();
      r.Back(r.At() + 1);
    }
    const std::string_view year = r.Take("/") ? r.Digits() : std::string_view();
    if (office.size() < 3 || office.size() > 5 || year.size() != 4) return std::nullopt;
    number = std::string(Significant(digits)) + "/" + office + "/" + std::string(year);
  } else {
    return std::nullopt;
  }
  const auto kind = r.KindCode({"A", "B"});
  if (!kind) return std::nullopt;
  return OfficeNumber{"IN", number, number, *kind, number};
}

// "099123456", "TW099123456" (an application: the year of the republic,
// the type digit and the serial; eight digits before 2011, "99123456",
// which the office now writes with the year's three digits), "TW201012345A"
// (a publication), "TWI123456B", "M123456", "D123456" (grants).
std::optional<OfficeNumber> ReadHongKong(std::string_view text) {
  Reader r(text);
  r.TakePrefix("HK");
  const std::string_view digits = r.Digits();
  if (digits.size() != 7 || AllZeros(digits)) return std::nullopt;
  const auto kind = r.KindCode({"A", "B", "A1", "A2", "B1", "B2"});
  if (!kind) return std::nullopt;
  const std::string number(digits);
  return OfficeNumber{"HK", number, number, *kind, number};
}

std::optional<OfficeNumber> ReadTaiwanese(std::string_view text) {
  Reader r(text);
  r.TakePrefix("TW");
  std::string number;
  if ((r.Next() == 'I' || r.Next() == 'M' || r.Next() == 'D') && IsDigit(r.After())) {
    number = r.Next();
    r.TakeOneOf("IMD");
    const std::string_view digits = r.Digits();
    if (digits.size() != 6 || AllZeros(digits)) return std::nullopt;
    number += digits;
  } else {
    const std::string_view digits = r.Digits();
    if ((digits.size() != 8 && digits.size() != 9) || AllZeros(digits)) return std::nullopt;
    number = Padded(digits, 9);
  }
  const auto kind = r.KindCode({"A", "B", "U", "S"});
  if (!kind) return std::nullopt;
  return OfficeNumber{"TW", number, number, *kind, number};
}

namespace {

// The latest year of the republic a Taiwanese application is read with, a
// margin past today's (2026 is its 115th).
constexpr int kLastRepublicYear = 150;

}  // namespace

std::optional<OfficeNumber> ReadTaiwaneseApplication(std::string_view text) {
  // A certificate's letter or a publication's kind code names another
  // number than the application. Its digits: the year of the republic (two
  // digits before 2011, three since), the type (1 invention, 2 utility
  // model, 3 design) and a five-digit serial; "201012345" is no year's.
  auto read = ReadTaiwanese(text);
  if (!read || !read->kind.empty() || !IsDigit(read->number.front())) return std::nullopt;
  const std::string_view nine = read->number;
  const int year = std::stoi(std::string(nine.substr(0, 3)));
  if (year < 1 || year > kLastRepublicYear || nine[3] < '1' || nine[3] > '3') return std::nullopt;
  return read;
}

}  // namespace brivo::numbers
