#include "bll/patent_number.h"

#include <algorithm>
#include <initializer_list>

#include "bll/enums.h"
#include "platform/text/number_fold.h"

namespace brivo {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// Reads a number's parts left to right from its upper-case text.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return at_ == text_.size(); }
  char Next() const { return AtEnd() ? '\0' : text_[at_]; }
  char After() const { return at_ + 1 < text_.size() ? text_[at_ + 1] : '\0'; }
  bool Take(std::string_view word) {
    if (text_.substr(at_).substr(0, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  bool TakeOneOf(std::string_view chars) {
    if (AtEnd() || chars.find(text_[at_]) == std::string_view::npos) return false;
    ++at_;
    return true;
  }
  std::string_view Digits() {
    const std::size_t from = at_;
    while (!AtEnd() && IsDigit(text_[at_])) ++at_;
    return text_.substr(from, at_ - from);
  }
  // An office prefix ("US", "AU") and the blank or hyphen after it.
  void TakePrefix(std::string_view prefix) {
    if (Take(prefix)) TakeOneOf(" -");
  }
  // What stands after the number: nothing, or one of kinds after a blank,
  // hyphen or dot or right after the digits. The code taken, "" for none;
  // nullopt for anything else.
  std::optional<std::string> KindCode(std::initializer_list<std::string_view> kinds) {
    if (AtEnd()) return std::string();
    std::string_view rest = text_.substr(at_);
    if (rest.size() > 1 && (rest[0] == ' ' || rest[0] == '-' || rest[0] == '.')) rest.remove_prefix(1);
    if (std::find(kinds.begin(), kinds.end(), rest) == kinds.end()) return std::nullopt;
    at_ = text_.size();
    return std::string(rest);
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

bool AllZeros(std::string_view digits) { return digits.find_first_not_of('0') == std::string_view::npos; }

// "7654321", "D512,345", "RE38123", "USD0512345S", "US 7654321 B2". The
// site takes the number without prefix, groups and kind code; the patent is
// the seven-place number ("D12345" is "D012345"), as the database pads it.
std::optional<PatentNumber> ReadUsPatent(std::string_view text) {
  Reader r(text);
  r.TakePrefix("US");
  std::string series;
  for (const std::string_view s : {"RE", "PP", "AI", "RX", "IX", "D", "H", "T", "X"}) {
    if (r.Take(s)) {
      series = s;
      break;
    }
  }
  const std::string_view digits = r.Digits();
  // Seven places, of which a series takes its letters; utility patents
  // have reached eight digits.
  const std::size_t places = series.empty() ? 8 : 7;
  if (digits.empty() || AllZeros(digits) || series.size() + digits.size() > places) return std::nullopt;
  // A grant's kind codes; "A" for the grants before 2001.
  if (!r.KindCode({"A", "B1", "B2", "E", "S", "P", "P1", "P2", "P3", "H"})) return std::nullopt;
  const std::string_view significant = digits.substr(digits.find_first_not_of('0'));
  const std::size_t width = std::max<std::size_t>(7 - series.size(), significant.size());
  return PatentNumber{series + std::string(digits),
                      series + std::string(width - significant.size(), '0') + std::string(significant)};
}

// "US 2010/0123456 A1", "US2010-0123456", "20100123456", "US2010123456": the
// year and the serial, which the database asks as 11 digits; the serial was
// first written with six. One publication whichever of its kinds (A1, its
// republication A2, its correction A9).
std::optional<PatentNumber> ReadUsPublication(std::string_view text) {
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
  if (!r.KindCode({"A1", "A2", "A9"})) return std::nullopt;
  std::string digits = std::string(year) + std::string(7 - serial.size(), '0') + std::string(serial);
  return PatentNumber{digits, digits};
}

// "2010201234", "AU2010201234", "au 2010201234 A1": the year and six
// digits; the office takes the bare number.
std::optional<PatentNumber> ReadAustralianApplication(std::string_view text) {
  Reader r(text);
  r.TakePrefix("AU");
  const std::string_view digits = r.Digits();
  if (digits.size() != 10 || !(digits.starts_with("19") || digits.starts_with("20"))) return std::nullopt;
  if (!r.KindCode({"A", "B", "C", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "B1", "B2", "B3", "B4",
                   "B8", "B9", "C1", "C4", "C8"}))
    return std::nullopt;
  return PatentNumber{std::string(digits), std::string(digits)};
}

// The Japanese documents that share a number: a patent's grant (B, C) and a
// utility model's registration (U, Y); "" for a kind left out, which names
// neither for sure.
std::string JapaneseDocument(std::string_view kind) {
  if (kind.empty()) return {};
  if (kind[0] == 'B' || kind[0] == 'C') return "/B";
  if (kind[0] == 'U' || kind[0] == 'Y') return "/U";
  return "/" + std::string(kind.substr(0, 1));
}

// An office's publication number as the Open Patent Services take it
// (epodoc): two letters, the number, the kind code. A WO or JP number's
// year may stand before a slash or hyphen ("WO2010/123456",
// "JP2005-123456"), a Japanese one after its era ("JPH10123456"). The
// record of a publication holds each stage, so kind codes do not tell a
// patent apart; only in Japan do a patent and a utility model share a
// number.
std::optional<PatentNumber> ReadOfficePublication(std::string_view text) {
  Reader r(text);
  if (!IsLetter(r.Next()) || !IsLetter(r.After())) return std::nullopt;
  const std::string country(text.substr(0, 2));
  r.Take(country);
  r.TakeOneOf(" -");
  const bool japan = country == "JP";
  std::string number;
  if (japan && (r.Next() == 'H' || r.Next() == 'S') && IsDigit(r.After())) {
    number += r.Next();
    r.TakeOneOf("HS");
  }
  const std::string_view head = r.Digits();
  number += head;
  bool yearForm = number.size() > head.size();
  if ((country == "WO" || japan) && (head.size() == 2 || head.size() == 4) && (r.Next() == '/' || r.Next() == '-') &&
      IsDigit(r.After())) {
    r.TakeOneOf("/-");
    number += r.Digits();
    yearForm = true;
  }
  if (head.empty() || AllZeros(number) || number.size() > 15) return std::nullopt;
  std::optional<std::string> kind;
  if (country == "EP" || country == "WO") {
    kind = r.KindCode({"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "B1", "B2", "B3", "B8", "B9"});
  } else if (japan) {
    kind = r.KindCode({"A", "A1", "B", "B1", "B2", "B3", "C", "S", "U", "U1", "Y", "Y1", "Y2"});
  } else {
    kind = r.KindCode({"A", "B", "C", "U", "Y", "A1", "A2", "A3", "A4", "A8", "A9", "B1", "B2", "B3", "B4", "B8",
                       "B9", "C1", "C2", "C3", "C4", "C8", "C9", "U1", "U8", "U9", "Y1", "Y2"});
  }
  if (!kind) return std::nullopt;
  std::string patent = country + number;
  // A year-form Japanese number is an application's publication.
  if (japan && !yearForm && !(number.size() == 10 && (number.starts_with("19") || number.starts_with("20"))))
    patent += JapaneseDocument(*kind);
  return PatentNumber{country + number + *kind, patent};
}

}  // namespace

std::optional<NumberKind> NumberKindOf(int32_t site, int32_t type) {
  const auto t = static_cast<IPNOTypeEnum>(type);
  switch (static_cast<SiteEnum>(site)) {
    case SiteEnum::US_PATFT:
      if (t == IPNOTypeEnum::intRegNO || t == IPNOTypeEnum::intIPNO) return NumberKind::kUsPatent;
      break;
    case SiteEnum::US_APPFT:
      if (t == IPNOTypeEnum::IntPubNO || t == IPNOTypeEnum::intIPNO) return NumberKind::kUsPublication;
      break;
    case SiteEnum::AUPO:
      if (t == IPNOTypeEnum::IntAppNO || t == IPNOTypeEnum::intIPNO) return NumberKind::kAustralianApplication;
      break;
    case SiteEnum::EPO_OPS:
      if (t == IPNOTypeEnum::IntPubNO) return NumberKind::kOfficePublication;
      break;
    default:
      break;
  }
  return std::nullopt;
}

std::optional<PatentNumber> ReadPatentNumber(NumberKind kind, std::string_view text) {
  const std::string upper = UpperAscii(text);
  switch (kind) {
    case NumberKind::kUsPatent: return ReadUsPatent(upper);
    case NumberKind::kUsPublication: return ReadUsPublication(upper);
    case NumberKind::kAustralianApplication: return ReadAustralianApplication(upper);
    case NumberKind::kOfficePublication: return ReadOfficePublication(upper);
  }
  return std::nullopt;
}

std::string NumberAsSiteTakesIt(const std::string& number, int32_t site, int32_t type) {
  const auto kind = NumberKindOf(site, type);
  const auto read = kind ? ReadPatentNumber(*kind, text::FoldNumber(number)) : std::nullopt;
  return read ? read->written : number;
}

std::string_view NumberFormTextId(NumberKind kind) {
  switch (kind) {
    case NumberKind::kUsPatent: return "Host_FormUsPatent";
    case NumberKind::kUsPublication: return "Host_FormUsPublication";
    case NumberKind::kAustralianApplication: return "Host_FormAustralianApplication";
    case NumberKind::kOfficePublication: return "Host_FormOfficePublication";
  }
  return {};
}

std::optional<IPNOTypeEnum> NumberedFrom(int32_t site) {
  switch (static_cast<SiteEnum>(site)) {
    case SiteEnum::SIPO:
    case SiteEnum::PSS:
    case SiteEnum::CNIPR:
    case SiteEnum::CPRS:
    case SiteEnum::SOOPAT:
      return IPNOTypeEnum::IntAppNO;
    case SiteEnum::AUPO: return IPNOTypeEnum::IntAppNO;
    case SiteEnum::US_PATFT: return IPNOTypeEnum::intRegNO;
    case SiteEnum::US_APPFT: return IPNOTypeEnum::IntPubNO;
    default: return std::nullopt;
  }
}

}  // namespace brivo
