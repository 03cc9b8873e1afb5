// US grants and publications.

#include <string>
#include <utility>

#include "bll/cited_numbers.h"
#include "bll/number_reader.h"
#include "bll/office_numbers.h"

namespace brivo::numbers {

// "7654321", "D512,345", "D 512,345", "RE 38,123 E", "USD1012345S",
// "US 7654321 B2", "USRE38123E1", and the series as court papers and older
// grants abbreviate them: "Re. 38,123", "Des. 512,345". The number is the
// series and its digits without the zeros before them; the patent is the
// seven-place number ("D12345" is "D012345"), as the office's database
// pads it.
std::optional<OfficeNumber> ReadUsPatent(std::string_view text) {
  Reader r(text);
  r.TakePrefix("US");
  std::string series;
  // A series' abbreviation before its letters: "DES" before "D".
  static constexpr std::pair<std::string_view, std::string_view> kSeries[] = {
      {"DES", "D"}, {"RE", "RE"}, {"PP", "PP"}, {"AI", "AI"}, {"RX", "RX"}, {"IX", "IX"},
      {"D", "D"},   {"H", "H"},   {"T", "T"},   {"X", "X"},
  };
  for (const auto& [written, letters] : kSeries) {
    if (r.Take(written)) {
      series = letters;
      break;
    }
  }
  if (!series.empty()) {
    r.TakeOneOf(".");
    r.TakeSeparatorBeforeDigit(" ");
  }
  const std::string_view digits = r.Digits();
  // Utility patents have reached eight digits, designs seven (D1,000,000
  // in 2023).
  const std::size_t places = series.empty() ? 8 : 7;
  if (digits.empty() || AllZeros(digits) || digits.size() > places) return std::nullopt;
  // A grant's kind codes; "A" for the grants before 2001.
  const auto kind = r.KindCode({"A", "B1", "B2", "E", "E1", "S", "P", "P1", "P2", "P3", "H"});
  if (!kind) return std::nullopt;
  // A design's, reissue's, plant's or statutory invention's kind code names
  // no utility patent: "512345 S" is not patent 512,345.
  if (series.empty() && !kind->empty() && *kind != "A" && *kind != "B1" && *kind != "B2") return std::nullopt;
  const std::string_view significant = Significant(digits);
  const std::string number = series + std::string(significant);
  return OfficeNumber{"US", number, number, *kind, series + Padded(significant, 7 - series.size())};
}

// "US 2010/0123456 A1", "US2010-0123456", "20100123456", "US2010123456": the
// year and the serial, which the office prints as 11 digits; the serial was
// first written with six. One publication whichever of its kinds (A1, its
// republication A2, its correction A9).
std::optional<OfficeNumber> ReadUsPublication(std::string_view text) {
  Reader r(text);
  r.TakePrefix("US");
  std::string_view year = r.Digits();
  std::string_view serial;
  if (year.size() == 4) {
    if (!r.TakeOneOf("/- ")) return std::nullopt;
    serial = r.Digits();
  } else if (year.size() == 10 || year.size() == 11) {
    serial = year.substr(4);
    year = year.substr(0, 4);
  } else {
    return std::nullopt;
  }
  if (!year.starts_with("20") || year < "2001" || (serial.size() != 6 && serial.size() != 7) || AllZeros(serial))
    return std::nullopt;
  const auto kind = r.KindCode({"A1", "A2", "A9"});
  if (!kind) return std::nullopt;
  const std::string seven = Padded(serial, 7);
  const std::string whole = std::string(year) + seven;
  // The Open Patent Services write the serial with six digits while it has no more.
  const std::string number = std::string(year) + (seven[0] == '0' ? seven.substr(1) : seven);
  return OfficeNumber{"US", number, whole, *kind, whole};
}

bool WrittenAsUsGrant(std::string_view text) {
  Reader r(text);
  if (const auto cited = CitedUsWords(text)) {
    r = Reader(cited->number);
  } else if (!r.TakePrefix("US")) {
    return false;
  }
  // One to three digits, then a group of three after a separator the
  // thousands are written with.
  const std::string_view head = r.Digits();
  if (head.empty() || head.size() > 3) return false;
  if (!r.Take(", ") && !r.TakeOneOf(",. ")) return false;
  const std::string_view group = r.Digits();
  return group.size() == 3;
}

}  // namespace brivo::numbers
