#pragma once
// Each office's numbers read by its own grammar: its prefix, its digit
// groups as the office prints them and its kind codes. The site grammars of
// bll/patent_number.cpp pick the form a site takes from what is read here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivo::numbers {

// One office's document number as read from upper-case folded text.
struct OfficeNumber {
  std::string country;  // "US"
  std::string number;   // the office's number as the Open Patent Services take it ("2010123456")
  std::string whole;    // the number in full as the office prints it ("20100123456"); most offices: number
  std::string kind;     // the kind code typed, "" for none
  std::string patent;   // the same for every spelling of one document, only for it ("US20100123456")
};

// The grammars, each with its office's prefix optional.
std::optional<OfficeNumber> ReadUsPatent(std::string_view text);
std::optional<OfficeNumber> ReadUsPublication(std::string_view text);
// Whether a US number in upper-case text folded but for its digit groups
// is written as a grant's, in groups of three ("US 10,123,456", "U.S. Ser.
// No. 10,123,456"): an application's series code stands apart from its
// serial ("US 10/123,456"), and the eight digits both have fold alike.
bool WrittenAsUsGrant(std::string_view text);
std::optional<OfficeNumber> ReadAustralian(std::string_view text);
std::optional<OfficeNumber> ReadChineseApplication(std::string_view text);
std::optional<OfficeNumber> ReadChinesePublication(std::string_view text);
std::optional<OfficeNumber> ReadJapanese(std::string_view text);
std::optional<OfficeNumber> ReadKorean(std::string_view text);
// An application's: no kind code, no grant's number; the year and serial
// alone ("KR20100012345") as the Open Patent Services write it.
std::optional<OfficeNumber> ReadKoreanApplication(std::string_view text);
// A Korean application the Open Patent Services write without its right's
// type ("KR20090012345"), with the right its publication's kind code names:
// U and Y a utility model's (20), S a design's (30), any other a patent's
// (10); "KR2020090012345" for the publication "KR20100001234U", whose year
// and serial are its own. nullopt where the application is no such number
// or the publication is no Korean one with a kind code.
std::optional<std::string> KoreanApplicationOfPublication(std::string_view application,
                                                          std::string_view publication);
std::optional<OfficeNumber> ReadIndianApplication(std::string_view text);
// "HK1234567", "1234567": the Hong Kong register keeps one record for a
// patent's stages, under its publication's seven digits.
std::optional<OfficeNumber> ReadHongKong(std::string_view text);
std::optional<OfficeNumber> ReadTaiwanese(std::string_view text);
// An application's: the year of the republic, the type and the serial; no
// certificate's letter, no kind code.
std::optional<OfficeNumber> ReadTaiwaneseApplication(std::string_view text);
std::optional<OfficeNumber> ReadEuropean(std::string_view text);
std::optional<OfficeNumber> ReadInternational(std::string_view text);
std::optional<OfficeNumber> ReadGerman(std::string_view text);
// A German application's file number as the register prints it, "DE" or
// not: "10 2011 000 001.4", "102011000001.4"; its number without the check
// digit.
std::optional<OfficeNumber> ReadGermanFileNumber(std::string_view text);

// Any office's application, its two letters required: "EP10123456.7",
// "CN 2010 1 0123456.7"; the number without its check digit, as the Open
// Patent Services take it.
std::optional<OfficeNumber> ReadAnyOfficeApplication(std::string_view text);

// Whether every form of the office's applications read here is brought to
// one key, so that two keys that differ are two applications: not for a
// US application, whose series code does not follow from the service's
// year, nor for an office without a grammar here, whose digits the service
// writes its own way.
bool ApplicationFormsMeet(std::string_view country);

// The applications text names where two documents share it, each as its
// office prints it ("DE202010031234": "DE 20 2010 031 234" as the office
// prints its numbers, "DE 10 2020 031 234" as the Open Patent Services
// write theirs, the year first); empty where it names one or none.
std::vector<std::string> ApplicationsNamed(std::string_view text);

// An application as the Open Patent Services write it in their answers,
// in its office's printed order where the service's differs: a German
// application's year first ("DE202010031234" is "DE102020031234"), with
// the printed groups' blanks where its digits alone would name two
// documents ("DE201020031234" is "DE 20 2010 031 234"); nullopt for any
// other text.
std::optional<std::string> ServiceApplicationInPrintedOrder(std::string_view text);

// Twelve German digits in the printed order that the year-first order
// reads as another document ("202010031234", also DE 10 2020 031 234): as
// printed with its groups' blanks, which name the one document
// ("DE 20 2010 031 234"); nullopt for any other digits.
std::optional<std::string> GermanApplicationApart(std::string_view digits);

// A German application as the service takes it where its printed digits
// would be read year first as another document: "DE 20 2010 031 234" is
// "DE201020031234"; nullopt for any other text.
std::optional<std::string> GermanApplicationForTheService(std::string_view text);

// Any office's publication, its two letters required: the office's own
// grammar where there is one, else its letters, digits and kind code.
std::optional<OfficeNumber> ReadAnyOffice(std::string_view text);

}  // namespace brivo::numbers
