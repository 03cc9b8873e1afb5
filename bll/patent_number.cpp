#include "bll/patent_number.h"

#include <utility>

#include "bll/cited_numbers.h"
#include "bll/enums.h"
#include "bll/number_reader.h"
#include "bll/office_numbers.h"
#include "platform/text/number_fold.h"

namespace brivo {

namespace {

using numbers::OfficeNumber;

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The full stop of a sentence the number was copied from ("7,654,321.",
// "EP1234567.") is no part of it.
std::string WithoutFullStop(std::string upper) {
  if (upper.size() > 1 && upper.back() == '.' && upper[upper.size() - 2] != '.') upper.pop_back();
  return upper;
}

// A Korean number as site 70 writes it: with its right's type; the year and
// serial alone are a patent's, as the site's search reads them.
std::optional<OfficeNumber> KoreanOfSite(std::string_view text) {
  auto read = numbers::ReadKorean(text);
  if (read && read->whole.size() == 11) read = numbers::ReadKorean("10" + read->whole);
  return read;
}

// What a kind's grammar reads, and the form its sites take.
std::optional<PatentNumber> Read(NumberKind kind, std::string_view text) {
  const auto as = [](const std::optional<OfficeNumber>& n, auto written) -> std::optional<PatentNumber> {
    if (!n) return std::nullopt;
    return PatentNumber{written(*n), n->patent};
  };
  const auto number = [](const OfficeNumber& n) { return n.number; };
  const auto whole = [](const OfficeNumber& n) { return n.whole; };
  switch (kind) {
    case NumberKind::kUsPatent: return as(numbers::ReadUsPatent(text), number);
    case NumberKind::kUsPublication: return as(numbers::ReadUsPublication(text), whole);
    case NumberKind::kAustralianApplication: return as(numbers::ReadAustralian(text), number);
    case NumberKind::kOfficePublication:
      return as(numbers::ReadAnyOffice(text), [](const OfficeNumber& n) { return n.country + n.number + n.kind; });
    case NumberKind::kWholePublication: {
      // A US publication in its 11 digits; every other office as above. The
      // site serves each kind code's document on its own page
      // ("EP1234567A1", "EP1234567B1"); a number without one is any of them.
      const auto n = numbers::ReadAnyOffice(text);
      if (!n) return std::nullopt;
      const std::string document = n->kind.empty() ? std::string(numbers::kAnyDocument) : "/" + n->kind;
      return PatentNumber{n->country + (n->country == "US" ? n->whole : n->number) + n->kind,
                          std::string(NumberOfKey(n->patent)) + document};
    }
    case NumberKind::kGermanFileNumber: return as(numbers::ReadGermanFileNumber(text), number);
    case NumberKind::kOfficeApplication:
      return as(numbers::ReadAnyOfficeApplication(text), [](const OfficeNumber& n) {
        // Twelve German digits that alone name two documents keep the
        // printed groups that tell which.
        if (n.country == "DE") {
          if (auto apart = numbers::GermanApplicationApart(n.number)) return *std::move(apart);
        }
        return n.country + n.number;
      });
    case NumberKind::kChineseApplication: return as(numbers::ReadChineseApplication(text), number);
    case NumberKind::kChinesePublication:
      return as(numbers::ReadChinesePublication(text), [](const OfficeNumber& n) { return "CN" + n.number + n.kind; });
    case NumberKind::kJapaneseNumber: return as(numbers::ReadJapanese(text), whole);
    case NumberKind::kJapaneseCaseKey: {
      // The key "JP,2005-123456,A": the number and kind code the site's
      // search form is posted with.
      std::string plain(text);
      if (plain.starts_with("JP,")) {
        const std::size_t comma = plain.find(',', 3);
        if (comma == std::string::npos) return std::nullopt;
        plain = plain.substr(3, comma - 3) + (comma + 1 < plain.size() ? " " + plain.substr(comma + 1) : "");
      }
      // A year's number without its kind code names its publication, as
      // the site's lists key it: one key for both spellings. A grant's
      // number without one names a patent and a utility model alike
      // ("JP3123456B2", "JP3123456U"), and the site's search needs the kind.
      if (const auto bare = numbers::ReadJapanese(plain); bare && bare->kind.empty()) {
        if (bare->whole.find('-') == std::string::npos) return std::nullopt;
        plain += " A";
      }
      return as(numbers::ReadJapanese(plain), [](const OfficeNumber& n) { return "JP," + n.whole + "," + n.kind; });
    }
    case NumberKind::kKoreanNumber: return as(KoreanOfSite(text), whole);
    case NumberKind::kKoreanApplication:
      return as(numbers::ReadKoreanApplication(text) ? KoreanOfSite(text) : std::nullopt, whole);
    case NumberKind::kIndianApplication: return as(numbers::ReadIndianApplication(text), number);
    case NumberKind::kTaiwaneseNumber: return as(numbers::ReadTaiwanese(text), number);
    case NumberKind::kTaiwaneseApplication: return as(numbers::ReadTaiwaneseApplication(text), number);
    case NumberKind::kTaiwaneseCaseKey:
      return as(numbers::ReadTaiwanese(text), [](const OfficeNumber& n) { return "TW" + n.number; });
    case NumberKind::kHongKongNumber: return as(numbers::ReadHongKong(text), number);
    case NumberKind::kPatentLensKey: {
      // Its parts joined by "_", kept as written: "_" between two digits
      // parts a year from its serial ("WO_2006_098765"), any other a blank.
      std::string parted(text);
      for (std::size_t i = 0; i < parted.size(); ++i) {
        if (parted[i] != '_') continue;
        const bool digits = i > 0 && i + 1 < parted.size() && numbers::IsDigit(parted[i - 1]) &&
                            numbers::IsDigit(parted[i + 1]);
        parted[i] = digits ? '/' : ' ';
      }
      return as(numbers::ReadAnyOffice(parted), [&](const OfficeNumber&) { return std::string(text); });
    }
  }
  return std::nullopt;
}

// The kinds of publications' and grants' numbers, which search reports,
// Espacenet and court papers cite.
bool IsCited(NumberKind kind) {
  switch (kind) {
    case NumberKind::kUsPatent:
    case NumberKind::kUsPublication:
    case NumberKind::kOfficePublication:
    case NumberKind::kWholePublication:
    case NumberKind::kChinesePublication:
      return true;
    default:
      return false;
  }
}

bool IsChineseSite(SiteEnum site) {
  switch (site) {
    case SiteEnum::SIPO:
    case SiteEnum::PSS:
    case SiteEnum::CNIPR:
    case SiteEnum::CNIPRV1:
    case SiteEnum::CPRS:
    case SiteEnum::SOOPAT:
    case SiteEnum::INNOJOY:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<NumberKind> NumberKindOf(int32_t site, int32_t type) {
  const auto t = static_cast<IPNOTypeEnum>(type);
  const bool own = t == IPNOTypeEnum::intIPNO;
  const auto s = static_cast<SiteEnum>(site);
  if (IsChineseSite(s)) {
    // A case numbered from its application number has that for its own.
    const bool ownIsApplication = own && NumberedFrom(site) == IPNOTypeEnum::IntAppNO;
    if (t == IPNOTypeEnum::IntAppNO || ownIsApplication) return NumberKind::kChineseApplication;
    if (t == IPNOTypeEnum::IntPubNO) return NumberKind::kChinesePublication;
    return std::nullopt;
  }
  switch (s) {
    case SiteEnum::US_PATFT:
      if (t == IPNOTypeEnum::intRegNO || own) return NumberKind::kUsPatent;
      break;
    case SiteEnum::US_APPFT:
      if (t == IPNOTypeEnum::IntPubNO || own) return NumberKind::kUsPublication;
      break;
    case SiteEnum::AUPO:
      if (t == IPNOTypeEnum::IntAppNO || own) return NumberKind::kAustralianApplication;
      break;
    case SiteEnum::EPO_OPS:
      if (t == IPNOTypeEnum::IntAppNO) return NumberKind::kOfficeApplication;
      [[fallthrough]];
    case SiteEnum::EPO:
    case SiteEnum::WIPO:
      if (t == IPNOTypeEnum::IntPubNO) return NumberKind::kOfficePublication;
      break;
    case SiteEnum::DE_DPMA:
      // Its register pages and hit lists give a case's file number.
      if (t == IPNOTypeEnum::IntAppNO) return NumberKind::kGermanFileNumber;
      // Its result lists key a case by the office's letters and number.
      if (own) return NumberKind::kOfficePublication;
      break;
    case SiteEnum::CA_CPD:
      // Its result lists key a case by the patent's number, which its case page names too.
      if (own || t == IPNOTypeEnum::IntPubNO) return NumberKind::kOfficePublication;
      break;
    case SiteEnum::DE_DEPA:
      // Its result baskets key a case by its publication, which its pages name.
      if (own || t == IPNOTypeEnum::IntPubNO) return NumberKind::kOfficePublication;
      break;
    case SiteEnum::GOOGLE:
      if (own || t == IPNOTypeEnum::IntPubNO) return NumberKind::kWholePublication;
      // Its older pages name a US grant by its patent number.
      if (t == IPNOTypeEnum::intRegNO) return NumberKind::kUsPatent;
      break;
    case SiteEnum::HKPO:
      if (t == IPNOTypeEnum::IntPubNO) return NumberKind::kHongKongNumber;
      break;
    case SiteEnum::PATENTLENS:
      if (own) return NumberKind::kPatentLensKey;
      if (t == IPNOTypeEnum::IntPubNO) return NumberKind::kOfficePublication;
      break;
    case SiteEnum::JP_IPDL:
      return own ? NumberKind::kJapaneseCaseKey : NumberKind::kJapaneseNumber;
    case SiteEnum::KRPO:
      if (t == IPNOTypeEnum::IntAppNO) return NumberKind::kKoreanApplication;
      if (!own) return NumberKind::kKoreanNumber;
      break;
    case SiteEnum::INPO:
      if (t == IPNOTypeEnum::IntAppNO) return NumberKind::kIndianApplication;
      break;
    case SiteEnum::TWPO:
    case SiteEnum::TWPOEN:
      if (own) return NumberKind::kTaiwaneseCaseKey;
      return t == IPNOTypeEnum::IntAppNO ? NumberKind::kTaiwaneseApplication : NumberKind::kTaiwaneseNumber;
    default:
      break;
  }
  return std::nullopt;
}

std::optional<PatentNumber> ReadPatentNumber(NumberKind kind, std::string_view text) {
  // Folded but for the digit groups, which tell a grant's number as typed.
  const std::string characters = UpperAscii(text::FoldCharacters(text));
  if (kind == NumberKind::kOfficeApplication && numbers::WrittenAsUsGrant(characters)) return std::nullopt;
  const std::string upper = WithoutFullStop(text::WithoutDigitGroups(characters));
  if (auto read = Read(kind, upper)) return read;
  // The words before a US number name its kind, which is read as no other.
  if (const auto cited = numbers::CitedUsWords(upper)) {
    const bool application = cited->kind == numbers::CitedKind::kApplication;
    if (application == IsCited(kind)) return std::nullopt;
    const auto form = numbers::UsFormOfCitation(*cited);
    return form ? Read(kind, *form) : std::nullopt;
  }
  if (!IsCited(kind)) return std::nullopt;
  for (const std::string& form : numbers::OfficeFormsOfCitation(upper)) {
    if (auto read = Read(kind, form)) return read;
  }
  return std::nullopt;
}

std::vector<std::string> DocumentsNamed(NumberKind kind, std::string_view text) {
  if (kind != NumberKind::kOfficeApplication) return {};
  return numbers::ApplicationsNamed(WithoutFullStop(UpperAscii(text::FoldNumber(text))));
}

std::string NumberAsSiteTakesIt(const std::string& number, int32_t site, int32_t type) {
  const auto kind = NumberKindOf(site, type);
  const auto read = kind ? ReadPatentNumber(*kind, number) : std::nullopt;
  return read ? read->written : number;
}

std::string ApplicationTheServiceWrote(const std::string& answered, const std::string& publication) {
  const std::string upper = UpperAscii(text::FoldNumber(answered));
  if (auto printed = numbers::ServiceApplicationInPrintedOrder(upper)) return *std::move(printed);
  if (auto right = numbers::KoreanApplicationOfPublication(upper, UpperAscii(text::FoldNumber(publication))))
    return *std::move(right);
  return answered;
}

std::string ApplicationForTheService(const std::string& stored) {
  std::string upper = WithoutFullStop(UpperAscii(text::FoldNumber(stored)));
  // Twelve digits alone, as an earlier version stored them, are in the
  // printed order.
  if (std::vector<std::string> named = numbers::ApplicationsNamed(upper); named.size() == 2)
    upper = std::move(named.front());
  return numbers::GermanApplicationForTheService(upper).value_or(stored);
}

bool KeysNameTwoDocuments(NumberKind kind, std::string_view a, std::string_view b) {
  if (SameDocument(a, b)) return false;
  const std::string_view numberA = NumberOfKey(a);
  const std::string_view numberB = NumberOfKey(b);
  // A key of any right of its office's year and serial (a Korean
  // application the service wrote without its right's type) may be the
  // right whose number ends in them.
  const auto anyRightOf = [](std::string_view any, std::string_view anyNumber, std::string_view number) {
    return any.ends_with(numbers::kAnyDocument) && anyNumber.size() > 2 && number.size() > anyNumber.size() &&
           number.starts_with(anyNumber.substr(0, 2)) && number.ends_with(anyNumber.substr(2));
  };
  if (anyRightOf(a, numberA, numberB) || anyRightOf(b, numberB, numberA)) return false;
  if (kind == NumberKind::kOfficeApplication && numberA.substr(0, 2) == numberB.substr(0, 2) &&
      !numbers::ApplicationFormsMeet(numberA.substr(0, 2)))
    return numberA.size() == numberB.size();
  return true;
}

std::optional<NumberSeries> SeriesOf(NumberKind kind, std::string_view text) {
  const auto read = ReadPatentNumber(kind, text);
  if (!read) return std::nullopt;
  switch (kind) {
    case NumberKind::kUsPatent: return NumberSeries::kGrant;
    case NumberKind::kUsPublication: return NumberSeries::kPublicationBeforeGrant;
    case NumberKind::kOfficePublication:
    case NumberKind::kWholePublication:
    case NumberKind::kPatentLensKey: {
      // Any office's key begins with its letters; a US grant's seven places
      // and a publication's eleven digits are read by one grammar each.
      const std::string_view number = NumberOfKey(read->patent);
      if (!number.starts_with("US")) return std::nullopt;
      if (numbers::ReadUsPatent(number)) return NumberSeries::kGrant;
      if (numbers::ReadUsPublication(number)) return NumberSeries::kPublicationBeforeGrant;
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

std::string_view NumberOfKey(std::string_view key) {
  // The document after the last slash is a kind code's letters or "*"; an
  // Indian number holds slashes of its own ("1234/DEL/2005").
  const std::size_t slash = key.rfind('/');
  if (slash == std::string_view::npos || slash + 1 == key.size() || numbers::IsDigit(key[slash + 1])) return key;
  return key.substr(0, slash);
}

bool SameDocument(std::string_view a, std::string_view b) {
  if (a == b) return true;
  const auto anyOf = [](std::string_view any, std::string_view other) {
    if (!any.ends_with(numbers::kAnyDocument)) return false;
    const std::string_view number = any.substr(0, any.size() - numbers::kAnyDocument.size());
    return other == number || (other.starts_with(number) && other.substr(number.size()).starts_with('/'));
  };
  return anyOf(a, b) || anyOf(b, a);
}

std::string_view NumberFormTextId(NumberKind kind) {
  switch (kind) {
    case NumberKind::kUsPatent: return "Host_FormUsPatent";
    case NumberKind::kUsPublication: return "Host_FormUsPublication";
    case NumberKind::kAustralianApplication: return "Host_FormAustralianApplication";
    case NumberKind::kOfficePublication:
    case NumberKind::kWholePublication:
    case NumberKind::kPatentLensKey: return "Host_FormOfficePublication";
    case NumberKind::kGermanFileNumber:
    case NumberKind::kOfficeApplication: return "Host_FormOfficeApplication";
    case NumberKind::kChineseApplication: return "Host_FormChineseApplication";
    case NumberKind::kChinesePublication: return "Host_FormChinesePublication";
    case NumberKind::kJapaneseNumber: return "Host_FormJapanese";
    case NumberKind::kJapaneseCaseKey: return "Host_FormJapaneseKey";
    case NumberKind::kKoreanNumber: return "Host_FormKorean";
    case NumberKind::kKoreanApplication: return "Host_FormKoreanApplication";
    case NumberKind::kIndianApplication: return "Host_FormIndianApplication";
    case NumberKind::kTaiwaneseApplication: return "Host_FormTaiwaneseApplication";
    case NumberKind::kHongKongNumber: return "Host_FormHongKong";
    case NumberKind::kTaiwaneseNumber:
    case NumberKind::kTaiwaneseCaseKey: return "Host_FormTaiwanese";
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
