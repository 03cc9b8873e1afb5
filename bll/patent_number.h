#pragma once
// Patent numbers read by their office's grammar: an optional country
// prefix in any letter case, the number's own digits, an optional kind code
// of that office. Each kind of number is read here and nowhere else; the
// case entry, the duplicate rule and the result-list walks all ask this.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bll/enums.h"

namespace brivo {

enum class NumberKind {
  kUsPatent,               // "US7,654,321 B2", "D512,345", "RE38123"
  kUsPublication,          // "US 2010/0123456 A1", "US2010123456"
  kAustralianApplication,  // "AU 2010201234 A1", "AU 2011 000 001"
  kOfficePublication,      // "EP1234567 B1", "WO2010/123456", "US 2010/0123456 A1", as the Open Patent Services take it
  kWholePublication,
  kGermanFileNumber,       // "10 2011 000 001.4", "DE102011000001.4", as the German register prints it
  kOfficeApplication,      // "EP10123456.7", "CN 2010 1 0123456.7", as the Open Patent Services take it       // the same, as Google Patents takes it ("US20100123456A1")
  kChineseApplication,     // "CN201010123456.7", "CN 2010 1 0123456.7", "ZL201010123456.7"
  kChinesePublication,     // "CN101234567A"
  kJapaneseNumber,         // "JP2005-123456", "H10-123456", "JP3123456 B2"
  kJapaneseCaseKey,        // the Japanese site's own key "JP,2005-123456,A"
  kKoreanNumber,           // "KR 10-2010-0012345", "10-1234567"
  kKoreanApplication,      // "KR 10-2010-0012345", "1020100012345"
  kIndianApplication,      // "IN201647012345", "1234/DEL/2005"
  kTaiwaneseNumber,        // "TW099123456", "TWI123456B"
  kTaiwaneseApplication,   // "TW099123456", "99123456"
  kTaiwaneseCaseKey,       // the Taiwanese sites' own key "TW099123456"
  kHongKongNumber,         // "HK1234567", "1234567"
  kPatentLensKey,          // PatentLens's own key "US_7654321_B2", any office's publication
};

// The kind of the numbers of a type (IPNOTypeEnum) on a site; nullopt where
// the site keeps no number of that type (a result list's own key, say) and
// the number is kept as typed.
std::optional<NumberKind> NumberKindOf(int32_t site, int32_t type);

struct PatentNumber {
  std::string written;  // as the site takes it in its addresses and stores it
  std::string patent;   // the same for every spelling of one document, only for it
};

// A patent key is its number's, then "/" and the document its kind code
// names where one number has several ("JP3123456/B"); "/*" where the kind
// code that would tell them apart was left out ("JP3123456", as the Open
// Patent Services write a grant), which is any document of that number.
// Whether keys a and b name one document.
bool SameDocument(std::string_view a, std::string_view b);

// What the keys of every document of key's number begin with.
std::string_view NumberOfKey(std::string_view key);

// text, as typed or stored, read as one number of kind; nullopt when it is
// not exactly one number of that kind. It is folded here (text::FoldNumber),
// its form judged as written first: a US grant's groups of three ("US
// 10,123,456") are no application's, though their digits fold alike.
std::optional<PatentNumber> ReadPatentNumber(NumberKind kind, std::string_view text);

// The documents text names where it is a number of kind that two documents
// share, each as its office prints it ("DE202010031234": "DE 20 2010 031
// 234" as the office prints it, "DE 10 2020 031 234" as the Open Patent
// Services write it); ReadPatentNumber reads it as neither. Empty where it
// names one document or none.
std::vector<std::string> DocumentsNamed(NumberKind kind, std::string_view text);

// number (stored or typed) as the site takes it for type (IPNOTypeEnum):
// what its grammar reads in it, or number as it is where none does.
std::string NumberAsSiteTakesIt(const std::string& number, int32_t site, int32_t type);

// An application number the Open Patent Services wrote in an answer, as
// the site stores it: in the office's printed order, which names one
// document, where the service's differs ("DE202010031234", the service's
// DE 10 2020 031 234, is "DE102020031234", never the utility model DE 20
// 2010 031 234); a Korean application, which the service writes without
// its right's type ("KR20090012345"), with the right the kind code of the
// answer's publication names ("KR2020090012345" for "KR20100001234U");
// any other number as answered.
std::string ApplicationTheServiceWrote(const std::string& answered, const std::string& publication = {});

// A German application stored as printed whose digits the Open Patent
// Services would read year first as another document, as the service
// takes it ("DE 20 2010 031 234", and "DE202010031234" as an earlier
// version stored it, is "DE201020031234"); any other number as stored.
std::string ApplicationForTheService(const std::string& stored);

// Whether two keys of numbers of kind, each read in full by its office's
// grammar, name two documents: any two that differ do (eight Chinese digits
// and twelve, an Indian or a German number of either form), but for the
// forms no grammar here brings together, which tell nothing: a US
// application's series code and the service's year, an application of an
// office without a grammar here in two lengths, and a key of any right of
// a year and serial beside a right's number ending in them.
bool KeysNameTwoDocuments(NumberKind kind, std::string_view a, std::string_view b);

// The series of its office's numbers a number of kind is in, where the
// office numbers its grants apart from its publications before grant (a US
// patent "7,654,321" and a US publication "US 2010/0123456 A1" are two
// documents whatever their digits); nullopt where the grammar of kind does
// not read text or its office numbers both alike.
enum class NumberSeries { kGrant, kPublicationBeforeGrant };
std::optional<NumberSeries> SeriesOf(NumberKind kind, std::string_view text);

// The number type a finished case of the site takes its own number (IPNO)
// from, one patent's number either way; nullopt for the sites that make it
// otherwise. A case stored by hand is not numbered before its download.
std::optional<IPNOTypeEnum> NumberedFrom(int32_t site);

// The language files' words for the form of kind.
std::string_view NumberFormTextId(NumberKind kind);

}  // namespace brivo
