// Each kind of patent number read by its office's grammar: the spellings
// users paste, the form the site takes, what is refused, and which spellings
// name one patent.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bll/bll_main.h"
#include "bll/patent_number.h"
#include "bll/text_rules.h"

namespace {

using brivo::NumberKind;

struct Spelling {
  const char* typed;
  const char* written;  // null: refused
};

void ExpectReadings(NumberKind kind, std::initializer_list<Spelling> spellings) {
  for (const Spelling& s : spellings) {
    SCOPED_TRACE(s.typed);
    const auto read = brivo::ReadPatentNumber(kind, s.typed);
    if (s.written == nullptr) {
      EXPECT_FALSE(read.has_value()) << read->written;
    } else {
      ASSERT_TRUE(read.has_value());
      EXPECT_EQ(read->written, s.written);
    }
  }
}

TEST(PatentNumber, UsPatentsAreTheBareNumber) {
  ExpectReadings(NumberKind::kUsPatent,
                 {{"7654321", "7654321"},
                  {"US7654321B2", "7654321"},
                  {"7654321 B2", "7654321"},
                  {"us7654321", "7654321"},
                  {"7.654.321", "7654321"},
                  {"7,654,321", "7654321"},
                  {"7 654 321", "7654321"},
                  {"US 7,654,321 B2", "7654321"},
                  {"US-7654321-B1", "7654321"},
                  {"\uff35\uff33\uff17\uff16\uff15\uff14\uff13\uff12\uff11", "7654321"},
                  {"D51234", "D51234"},
                  {"D051,234", "D51234"},
                  // Designs passed D1,000,000 in 2023; the office prints a
                  // blank after the series' letters.
                  {"D1,012,345", "D1012345"},
                  {"USD1012345S", "D1012345"},
                  {"D 512,345", "D512345"},
                  {"RE 38,123 E", "RE38123"},
                  // Zeros before the number are no part of it.
                  {"07654321", "7654321"},
                  {"\uff10\uff17\uff16\uff15\uff14\uff13\uff12\uff11", "7654321"},
                  {"USD512345S", "D512345"},
                  {"RE38,123 E", "RE38123"},
                  {"pp12,345 P3", "PP12345"},
                  {"10,123,456 B2", "10123456"},
                  {"5,123,456 A", "5123456"},
                  // A sentence's full stop; the series as grants and court
                  // papers abbreviate them; a reissue's kind code E1.
                  {"7,654,321.", "7654321"},
                  {"US 7,654,321 B2.", "7654321"},
                  {"Re. 38,123", "RE38123"},
                  {"RE.38,123", "RE38123"},
                  {"Des. 512,345", "D512345"},
                  {"USRE38123E1", "RE38123"},
                  {"7654321 E1", nullptr},
                  {"7,654,321,", nullptr},
                  {"Des. 512,345 Des. 512,346", nullptr},
                  // Two numbers, or one no US grant has.
                  {"7654321, 7654322", nullptr},
                  {"7,654,321, 7,654,322", nullptr},
                  {"7654321 7654322", nullptr},
                  {"7654321,7654322", nullptr},
                  {"76,54,321", nullptr},
                  {"7,654,3210", nullptr},
                  {"7654321 A1", nullptr},
                  // Another series' kind code on a utility patent's digits.
                  {"512345 S", nullptr},
                  {"US38123E", nullptr},
                  {"12345 P3", nullptr},
                  {"7654321 B2 B2", nullptr},
                  {"EP7654321", nullptr},
                  {"123456789", nullptr},
                  {"D12345678", nullptr},
                  {"D 512,345 D 512,346", nullptr},
                  {"0000000", nullptr},
                  {"US", nullptr}});
}

TEST(PatentNumber, UsPublicationsAreElevenDigits) {
  ExpectReadings(NumberKind::kUsPublication,
                 {{"US20100123456A1", "20100123456"},
                  {"US 2010-0123456 A1", "20100123456"},
                  {"US2010123456", "20100123456"},
                  {"US 2010/0123456 A1", "20100123456"},
                  {"us2010/0123456a9", "20100123456"},
                  {"20100123456", "20100123456"},
                  {"2010/123456", "20100123456"},
                  {"US20050000001", "20050000001"},
                  {"US20100123456B2", nullptr},
                  {"US7654321", nullptr},
                  {"US20100123456A1, US20100123457A1", nullptr},
                  {"US2010/01234567", nullptr},
                  {"19990123456", nullptr},
                  {"2010/0000000", nullptr},
                  {"2010", nullptr}});
}

TEST(PatentNumber, GermanFileNumbersAsTheRegisterPrintsThem) {
  ExpectReadings(NumberKind::kGermanFileNumber,
                 {{"10 2011 000 001.4", "102011000001"},
                  {"102011000001.4", "102011000001"},
                  {"DE102011000001.4", "102011000001"},
                  {"20 2012 000 777.0", "202012000777"},
                  {"195 12 345.6", "19512345"},
                  // Both orders read twelve digits without a check digit: two documents, neither.
                  {"202010031234", nullptr},
                  {"EP10123456.7", nullptr},
                  {"DE102011000001A1", nullptr},
                  {"102011000001.45", nullptr}});
  // One file number with its check digit or without; another is another application.
  const auto a = brivo::ReadPatentNumber(NumberKind::kGermanFileNumber, "10 2011 000 001.4");
  const auto b = brivo::ReadPatentNumber(NumberKind::kGermanFileNumber, "102011000001");
  const auto c = brivo::ReadPatentNumber(NumberKind::kGermanFileNumber, "102012000002.2");
  ASSERT_TRUE(a && b && c);
  EXPECT_TRUE(brivo::SameDocument(a->patent, b->patent));
  EXPECT_FALSE(brivo::SameDocument(a->patent, c->patent));
}

TEST(PatentNumber, AustralianApplicationsAreTheBareNumber) {
  ExpectReadings(NumberKind::kAustralianApplication,
                 {{"2010201234", "2010201234"},
                  {"AU2010201234", "2010201234"},
                  {"au 2010201234 A1", "2010201234"},
                  {"AU2011000001B2", "2011000001"},
                  {"AU 2011 000 001", "2011000001"},
                  {"AU 2011 000 001 2011 000 002", nullptr},
                  {"\uff12\uff10\uff11\uff10\uff12\uff10\uff11\uff12\uff13\uff14", "2010201234"},
                  {"201020123", nullptr},
                  {"2010201234, 2010201235", nullptr},
                  {"NZ2010201234", nullptr},
                  {"2010201234 U1", nullptr}});
}

TEST(PatentNumber, OfficePublicationsAreTheirLettersNumberAndKind) {
  ExpectReadings(NumberKind::kOfficePublication,
                 {{"EP1234567", "EP1234567"},
                  {"EP 1 234 567", "EP1234567"},
                  {"EP1234567A1", "EP1234567A1"},
                  {"ep1234567.b1", "EP1234567B1"},
                  {"EP 1234567 B1", "EP1234567B1"},
                  {"WO2010/123456", "WO2010123456"},
                  {"WO 2010/123456 A1", "WO2010123456A1"},
                  // One form for every international publication: the
                  // year's four digits and the serial's six.
                  {"WO98/12345", "WO1998012345"},
                  {"WO 98/12345", "WO1998012345"},
                  {"WO 1998/12345", "WO1998012345"},
                  {"WO1998012345A1", "WO1998012345A1"},
                  {"WO9812345", "WO1998012345"},
                  {"WO/2010/123456", "WO2010123456"},
                  {"WO 03/101234", "WO2003101234"},
                  {"WO 2010/123456.", "WO2010123456"},
                  {"WO 77/12345", nullptr},
                  {"WO 04/123456", nullptr},
                  {"WO20101234", nullptr},
                  {"WO 2010/1234567", nullptr},
                  {"WO 2010/000000", nullptr},
                  {"JP3123456B2", "JP3123456B2"},
                  {"JP3123456U", "JP3123456U"},
                  {"JP 2005-123456 A", "JP2005123456A"},
                  {"JPH10123456A", "JPH10123456A"},
                  {"DE102005012345A1", "DE102005012345A1"},
                  // Each office's number as that office prints it.
                  {"EP0123456A1", "EP0123456A1"},
                  {"EP123456A1", "EP0123456A1"},
                  {"US 2010/0123456 A1", "US2010123456A1"},
                  {"US20101234567A1", "US20101234567A1"},
                  {"USD512345S", "USD512345S"},
                  {"USRE38123E", "USRE38123E"},
                  {"US 7,654,321 B2", "US7654321B2"},
                  {"TWI123456B", "TWI123456B"},
                  {"KR10-1234567", "KR101234567"},
                  {"KR10-2010-0012345", "KR20100012345A"},
                  {"DE 10 2010 012 345 A1", "DE102010012345A1"},
                  {"CN 101 234 567 A", "CN101234567A"},
                  {"AU 2011 000 001", "AU2011000001"},
                  // The forms printed on the offices' own documents.
                  {"EP1234567.", "EP1234567"},
                  {"EP1234567 B1.", "EP1234567B1"},
                  {"DE 195 12 345 A1", "DE19512345A1"},
                  {"DE 44 12 345 C2", "DE4412345C2"},
                  {"ES2345678T3", "ES2345678T3"},
                  {"CH712345A5", "CH712345A5"},
                  {"AU 714567 B2", "AU714567B2"},
                  {"AU6541196A", "AU6541196A"},
                  {"DE 195 123 45 A1", nullptr},
                  {"AU 0714567 B2", nullptr},
                  {"AU 714567 U1", nullptr},
                  {"EP1234567..", nullptr},
                  {"DE 10 2010 012 345 678", nullptr},
                  {"KR10-2010-00123456", nullptr},
                  {"US 2010/0123456 B2", nullptr},
                  {"EP12345678", nullptr},
                  {"EP1234567, EP1234568", nullptr},
                  {"EP1234567 EP1234568", nullptr},
                  {"EP1234567-1234568", nullptr},
                  {"EP1234567 U", nullptr},
                  {"JP3123456 A1 B2", nullptr},
                  {"1234567", nullptr},
                  {"PCT/EP2009/054321", nullptr},
                  {"EP", nullptr}});
}

// The service's docdb form, its parts after dots, and its original form of
// an international publication, the year apart from the serial by a blank.
TEST(PatentNumber, TheServicesDocdbAndOriginalFormsAreOfficePublications) {
  ExpectReadings(NumberKind::kOfficePublication,
                 {{"EP.1234567.A1", "EP1234567A1"},
                  {"EP.1234567", "EP1234567"},
                  {"ep.1234567.b1", "EP1234567B1"},
                  {"WO.2010123456.A1", "WO2010123456A1"},
                  {"WO 2010 123456", "WO2010123456"},
                  {"WO 2010 123456 A1", "WO2010123456A1"},
                  {"WO 98 12345", "WO1998012345"},
                  {"US.7654321.B2", "US7654321B2"},
                  {"US.2010123456.A1", "US2010123456A1"},
                  {"DE.102005012345.A1", "DE102005012345A1"},
                  {"CN.101234567.A", "CN101234567A"},
                  {"JP.3123456.B2", "JP3123456B2"},
                  {"KR.101234567.B1", "KR101234567B1"},
                  {"AU.2010201234.A1", "AU2010201234A1"},
                  {"GB.2123456.A", "GB2123456A"},
                  {"FR.2912345.A1", "FR2912345A1"},
                  {"EP..1234567", nullptr},
                  {"EP.", nullptr},
                  {"WO 2010 1234567", nullptr}});
  ExpectReadings(NumberKind::kWholePublication, {{"EP.1234567.A1", "EP1234567A1"}});
}

// A Chinese application number: the year (two digits of 1985 to 2003,
// four from 2003), the type digit, the serial and the check digit or none.
TEST(PatentNumber, ChineseApplicationsByTheirYearAndType) {
  const struct {
    const char* typed;
    const char* digits;  // null: refused
  } cases[] = {
      {"CN201010123456.7", "201010123456"}, {"2010101234567", "201010123456"}, {"cn201020123456X", "201020123456"},
      {"98123456.1", "98123456"},           {"CN981234561", "98123456"},        {"85100001", "85100001"},
      {"03300001.X", "03300001"},           {"200380123456", "200380123456"},  {"CN101234567", nullptr},
      {"10123456.7", nullptr},              {"04123456", nullptr},            {"201050123456", nullptr},
      {"200210123456", nullptr},            {"CN20101012345", nullptr},       {"201010123456.77", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto digits = brivo::ChineseApplicationDigits(c.typed);
    if (c.digits == nullptr) {
      EXPECT_FALSE(digits.has_value()) << *digits;
    } else {
      EXPECT_EQ(digits.value_or("(refused)"), c.digits);
    }
  }
}

// The kinds round 9 left to text rules, each read by its office's grammar.
TEST(PatentNumber, EveryOfficeByItsOwnGrammar) {
  ExpectReadings(NumberKind::kWholePublication, {{"US7654321B2", "US7654321B2"},
                                                 {"US7654321", "US7654321"},
                                                 {"US 2010/0123456 A1", "US20100123456A1"},
                                                 {"EP123456A1", "EP0123456A1"},
                                                 {"CN101234567A", "CN101234567A"},
                                                 {"KR 10-2010-0012345 A", "KR20100012345A"},
                                                 {"KR 20-2010-0012345", "KR20100012345U"},
                                                 {"US7654321B2 US7654322B2", nullptr},
                                                 {"7654321", nullptr}});
  ExpectReadings(NumberKind::kOfficeApplication, {{"EP10123456.7", "EP10123456"},
                                                  {"ep 10 123 456.7", "EP10123456"},
                                                  {"EP10123456", "EP10123456"},
                                                  {"CN 2010 1 0123456.7", "CN201010123456"},
                                                  {"ZL201010123456.7", "CN201010123456"},
                                                  // Each office's application as it prints it.
                                                  {"JP 2010-123456", "JP2010123456"},
                                                  {"JP H10-123456", "JP1998123456"},
                                                  {"KR 10-2010-0012345", "KR1020100012345"},
                                                  {"DE 10 2010 012 345.6", "DE102010012345"},
                                                  {"DE 10 2010 012 345", "DE102010012345"},
                                                  {"US 12/345,678", "US12345678"},
                                                  {"PCT/US2010/012345", "WO2010US012345"},
                                                  {"PCT/EP98/12345", "WO1998EP012345"},
                                                  {"EP10123456.7.", "EP10123456"},
                                                  // As the Open Patent Services write it.
                                                  {"EP20080012345", "EP20080012345"},
                                                  {"KR20100012345", "KR20100012345"},
                                                  {"JP20100123456", "JP20100123456"},
                                                  {"KR 10-1234567", nullptr},
                                                  {"KR 10-2010-0012345 A", nullptr},
                                                  {"EP 95 123 456.7", "EP95123456"},
                                                  // European applications have eight digits.
                                                  {"EP 0 123 456", nullptr},
                                                  {"EP123456789", nullptr},
                                                  {"EP20081012345", nullptr},
                                                  {"EP19770012345", nullptr},
                                                  {"EP20080012345.6", nullptr},
                                                  {"EP00000000", nullptr},
                                                  {"JP 2010-123456 A", nullptr},
                                                  {"KR 10-2010-0012345 10-2010-0012346", nullptr},
                                                  {"DE 10 2010 012 345.67", nullptr},
                                                  {"US 12/345,678, US 12/345,679", nullptr},
                                                  {"PCT/US2010/0123456", nullptr},
                                                  {"PCT/US2010", nullptr},
                                                  {"EP10123456.77", nullptr},
                                                  {"EP10123456, EP10123457", nullptr},
                                                  {"EP10123456A1", nullptr},
                                                  {"10123456.7", nullptr}});
  ExpectReadings(NumberKind::kChineseApplication, {{"CN 2010 1 0123456.7", "CN201010123456.7"},
                                                   {"2010 1 0123456.7", "201010123456.7"},
                                                   {"ZL201010123456.7", "CN201010123456.7"},
                                                   {"zl 2010 1 0123456.7", "CN201010123456.7"},
                                                   {"CN201010123456.7", "CN201010123456.7"},
                                                   {"2010101234567", "201010123456.7"},
                                                   {"98 1 23456.1", "98123456.1"},
                                                   {"CN 2010 10123456.7", nullptr},
                                                   {"2010 1 0123456.7 2010 1 0123457.7", nullptr},
                                                   {"CN101234567", nullptr}});
  ExpectReadings(NumberKind::kChinesePublication, {{"CN101234567A", "CN101234567A"},
                                                   {"CN101234567", "CN101234567"},
                                                   {"cn 101 234 567 a", "CN101234567A"},
                                                   {"1234567", "CN1234567"},
                                                   {"CN1012345678", nullptr},
                                                   {"CN101234567X", nullptr},
                                                   {"CN101234567A, CN101234568A", nullptr}});
  ExpectReadings(NumberKind::kJapaneseNumber, {{"2005-123456", "2005-123456"},
                                               {"2005123456", "2005-123456"},
                                               {"JP2005-123456", "2005-123456"},
                                               {"jp 2005-123456 a", "2005-123456"},
                                               {"JPH10-123456A", "1998-123456"},
                                               {"H10123456", "1998-123456"},
                                               {"S63-12345", "1988-012345"},
                                               {"11-204957(1999)", "1999-204957"},
                                               {"JP3123456 B2", "3123456"},
                                               // The citation form, its kind code before the number.
                                               {"JP-A-2005-123456", "2005-123456"},
                                               {"JP-A-H10-123456", "1998-123456"},
                                               {"JP-B2-3123456", "3123456"},
                                               {"JP-S-1234567", "1234567"},
                                               {"JP-2005-123456", "2005-123456"},
                                               {"JP-A-2005-123456 A", nullptr},
                                               // A citation's Heisei year without its era, with a kind code.
                                               {"JP-A-10-123456", "1998-123456"},
                                               {"JP 10-123456 A", "1998-123456"},
                                               {"JP-B2-7-12345", "1995-012345"},
                                               {"JP-A-12-123456", nullptr},
                                               {"JP-A-0-123456", nullptr},
                                               {"JP-Z-2005-123456", nullptr},
                                               {"JP-A2005-123456", nullptr},
                                               {"2005-1234567", nullptr},
                                               {"10-123456", nullptr},
                                               {"S80-123456", nullptr},
                                               {"11-204957(2005)", nullptr},
                                               {"60-123456(1985)", "1985-123456"},
                                               {"H0-123456", nullptr},
                                               {"JPH32123456A", nullptr},
                                               {"JP2005-123456 Z", nullptr},
                                               {"2005-123456, 2005-123457", nullptr}});
  ExpectReadings(NumberKind::kJapaneseCaseKey,
                 {{"JP,2005-123456,A", "JP,2005-123456,A"},
                  {"JP2005-123456 A", "JP,2005-123456,A"},
                  {"JP2005-123456", "JP,2005-123456,A"},
                  {"JP,2005-123456,", "JP,2005-123456,A"},
                  {"JP-U-H05-012345", "JP,1993-012345,U"},
                  // A grant's number alone names a patent and a utility model.
                  {"JP3123456", nullptr},
                  {"JP,3123456,", nullptr}});
  ExpectReadings(NumberKind::kKoreanNumber, {{"10-2010-0012345", "1020100012345"},
                                             {"1020100012345", "1020100012345"},
                                             {"KR 10-2010-0012345", "1020100012345"},
                                             {"10 2010 0012345", "1020100012345"},
                                             {"10-1234567", "101234567"},
                                             // The year and serial alone: a patent's, as the site writes it.
                                             {"20100012345", "1020100012345"},
                                             {"KR20100012345", "1020100012345"},
                                             {"10-2010-00123456", nullptr},
                                             {"50-2010-0012345", nullptr},
                                             {"10-2010-0012345 U", nullptr},
                                             {"10-1234567 Y1", nullptr},
                                             {"20-1234567 Y1", "201234567"},
                                             {"KR20100012345Y", "2020100012345"},
                                             {"10-2010-0012345 10-2010-0012346", nullptr}});
  ExpectReadings(NumberKind::kIndianApplication, {{"201647012345", "201647012345"},
                                                  {"IN201647012345", "201647012345"},
                                                  {"201647012345 A", "201647012345"},
                                                  {"1234/del/2005", "1234/DEL/2005"},
                                                  {"1234/DELNP/2005", "1234/DELNP/2005"},
                                                  {"20164701234", nullptr},
                                                  {"201647012345 B2", nullptr},
                                                  {"1234/D/2005", nullptr}});
  ExpectReadings(NumberKind::kTaiwaneseNumber, {{"099123456", "099123456"},
                                                {"TW099123456", "099123456"},
                                                {"TWI123456B", "I123456"},
                                                {"M123456", "M123456"},
                                                // Before 2011, as the office now writes them.
                                                {"99123456", "099123456"},
                                                {"TW 92123456", "092123456"},
                                                {"TW99123456.", "099123456"},
                                                {"TW09912345678", nullptr},
                                                {"099123456 099123457", nullptr}});
  // A certificate or a publication is no application.
  ExpectReadings(NumberKind::kTaiwaneseApplication, {{"TW099123456", "099123456"},
                                                     {"92123456", "092123456"},
                                                     {"TWI123456B", nullptr},
                                                     {"M123456", nullptr},
                                                     {"TW201012345A", nullptr},
                                                     // No year of the republic's, or no type's.
                                                     {"201012345", nullptr},
                                                     {"TW099423456", nullptr},
                                                     {"99023456", nullptr},
                                                     {"TW 103312345", "103312345"}});
  // An application has no kind code, and a grant's number is none.
  ExpectReadings(NumberKind::kKoreanApplication, {{"KR 10-2010-0012345", "1020100012345"},
                                                  {"20100012345", "1020100012345"},
                                                  {"20-2010-0012345", "2020100012345"},
                                                  {"KR20100012345A", nullptr},
                                                  {"KR 10-2010-0012345 A", nullptr},
                                                  {"KR 10-1234567 B1", nullptr},
                                                  {"10-1234567", nullptr},
                                                  {"KR20100012345U", nullptr}});
  ExpectReadings(NumberKind::kTaiwaneseCaseKey,
                 {{"099123456", "TW099123456"}, {"tw099123456", "TW099123456"}, {"TW99123456", "TW099123456"}});
  // The Hong Kong register's seven digits, stored without HK.
  ExpectReadings(NumberKind::kHongKongNumber, {{"HK1234567", "1234567"},
                                               {"1234567", "1234567"},
                                               {"HK 1234567 A", "1234567"},
                                               {"HK123456", nullptr},
                                               {"HK0000000", nullptr}});
  // PatentLens's key is kept as the site writes it, read as any office's.
  ExpectReadings(NumberKind::kPatentLensKey, {{"US_7654321_B2", "US_7654321_B2"},
                                              {"WO_2006_098765", "WO_2006_098765"},
                                              {"EP 1234567 B1", "EP 1234567 B1"},
                                              {"US_", nullptr},
                                              {"7654321", nullptr}});
  ExpectReadings(NumberKind::kWholePublication, {{"WO 98/12345", "WO1998012345"},
                                                 {"WO1998012345A1", "WO1998012345A1"},
                                                 {"WO/2010/123456", "WO2010123456"},
                                                 {"AU 714567 B2", "AU714567B2"}});
}

// Search reports, Espacenet and court papers cite a publication in forms
// of their own; each is read as its office prints the number.
TEST(PatentNumber, CitedFormsAreReadByTheirOfficesGrammar) {
  ExpectReadings(NumberKind::kOfficePublication, {{"EP-A-1 234 567", "EP1234567"},
                                                  {"EP-A1-1234567", "EP1234567A1"},
                                                  {"EP-B-1234567", "EP1234567"},
                                                  {"US-A-5 123 456", "US5123456A"},
                                                  {"WO-A-98/12345", "WO1998012345"},
                                                  {"DE-A-195 12 345", "DE19512345A"},
                                                  {"GB-A-2 123 456", "GB2123456A"},
                                                  {"JP-A-10-123456", "JPH10123456A"},
                                                  {"JP 10-123456 A", "JPH10123456A"},
                                                  {"EP1234567 (B1)", "EP1234567B1"},
                                                  {"US2010123456 (A1)", "US2010123456A1"},
                                                  {"U.S. Pat. No. 7,654,321", "US7654321"},
                                                  // Two kind codes, a kind code no office has, two numbers.
                                                  {"EP-A-1234567 B1", nullptr},
                                                  {"EP-Z9-1234567", nullptr},
                                                  {"EP-AA-1234567", nullptr},
                                                  {"EP1234567 (Z9)", nullptr},
                                                  {"EP1234567 (B1) (B2)", nullptr},
                                                  {"EP-A-1234567, 1234568", nullptr},
                                                  {"U.S. Pat. No. 7,654,321, 7,654,322", nullptr}});
  ExpectReadings(NumberKind::kUsPatent, {{"U.S. Pat. No. 7,654,321", "7654321"},
                                         {"U.S. Pat. No. 7,654,321.", "7654321"},
                                         {"U.S. Pat. No. D512,345", "D512345"},
                                         {"US-A-5 123 456", "5123456"},
                                         {"US-B2-7654321", "7654321"},
                                         {"U.S. Pat. No.", nullptr}});
  ExpectReadings(NumberKind::kUsPublication, {{"US2010123456 (A1)", "20100123456"}});
  ExpectReadings(NumberKind::kWholePublication, {{"EP-A-1 234 567", "EP1234567"},
                                                 {"US2010123456 (A1)", "US20100123456A1"}});
  // An application is cited in none of these forms.
  ExpectReadings(NumberKind::kTaiwaneseApplication, {{"TW-A-099123456", nullptr}});
  ExpectReadings(NumberKind::kChineseApplication, {{"CN-A-201010123456.7", nullptr}});
  ExpectReadings(NumberKind::kOfficeApplication, {{"DE 195 12 345.6", "DE19512345"},
                                                  {"DE19512345.6", "DE19512345"},
                                                  {"WO2010US012345", "WO2010US012345"},
                                                  {"PCT/US2010/012345", "WO2010US012345"},
                                                  // The service writes older serials with five
                                                  // digits: one number with the six-digit one.
                                                  {"WO2010US01234", "WO2010US01234"},
                                                  {"WO2010US1234", nullptr},
                                                  {"WO2010US0123456", nullptr},
                                                  {"WO2010U5012345", nullptr}});
}

// An office with a grammar of its own has its applications read by it:
// its publications and grants are no application's number, however many
// letters and digits they share with one.
TEST(PatentNumber, AnApplicationIsNoPublicationOrGrant) {
  ExpectReadings(NumberKind::kOfficeApplication, {{"WO2010123456", nullptr},
                                                  {"WO9812345", nullptr},
                                                  {"WO 2010/123456", nullptr},
                                                  {"US7654321", nullptr},
                                                  {"US 7,654,321", nullptr},
                                                  {"US2010123456", nullptr},
                                                  {"TW201012345", nullptr},
                                                  {"TWI123456", nullptr},
                                                  {"JP3123456", nullptr},
                                                  {"AU714567", nullptr},
                                                  {"DE1234567", nullptr},
                                                  {"IN2016470123", nullptr},
                                                  {"IN1234/DEL/2005", nullptr},
                                                  // Applications, as printed, stored and written by the service.
                                                  {"US12345678", "US12345678"},
                                                  {"US20080345678", "US20080345678"},
                                                  {"DE200710031234", "DE102007031234"},
                                                  {"DE 10 2007 031 234.5", "DE102007031234"},
                                                  {"DE102007031234", "DE102007031234"},
                                                  {"DE19512345", "DE19512345"},
                                                  {"TW099123456", "TW099123456"},
                                                  {"TW 92123456", "TW092123456"},
                                                  {"AU 2010 201 234", "AU2010201234"},
                                                  {"IN201647012345", "IN201647012345"},
                                                  {"JP2010123456", "JP2010123456"},
                                                  // An office without a grammar here: its letters and digits.
                                                  {"GB0912345.6", "GB0912345"},
                                                  {"FR0951234", "FR0951234"}});
}

// Forms the offices and the courts print that the grammars first missed.
TEST(PatentNumber, ShowaYearsCourtPapersAndKoreanRegistrations) {
  ExpectReadings(NumberKind::kJapaneseNumber, {{"JP-A-63-123456", "1988-123456"},
                                               {"JP 63-123456 A", "1988-123456"},
                                               {"JP-B2-64-12345", "1989-012345"},
                                               // Past Showa's 64 years, before 1950, or without a kind code.
                                               {"JP-A-65-123456", nullptr},
                                               {"JP-A-24-123456", nullptr},
                                               {"63-123456", nullptr}});
  ExpectReadings(NumberKind::kOfficePublication, {{"JP-A-63-123456", "JPS63123456A"},
                                                  {"U.S. Patent No. 7,654,321", "US7654321"}});
  ExpectReadings(NumberKind::kJapaneseCaseKey, {{"JP-A-63-123456", "JP,1988-123456,A"}});
  ExpectReadings(NumberKind::kUsPatent, {{"U.S. Patent No. 7,654,321", "7654321"},
                                         {"U.S. Patent No. D512,345", "D512345"},
                                         {"U.S. Patent No.", nullptr},
                                         {"U.S. Patent No. 7,654,321, 7,654,322", nullptr}});
  ExpectReadings(NumberKind::kKoreanNumber, {{"10-1234567-0000", "101234567"},
                                             {"KR 20-1234567-0000", "201234567"},
                                             {"10-1234567-0001", nullptr},
                                             {"10-1234567-000", nullptr}});
}

// The service writes a German application year first: "DE201910031234" is
// DE 10 2019 031 234, stored in the order the office prints it. Twelve
// digits that are either order's name two documents and are refused; a
// check digit, which the service never writes, or the blanks of the printed
// groups tell the office's own form.
TEST(PatentNumber, GermanApplicationsInEitherOrderNameOneDocument) {
  ExpectReadings(NumberKind::kOfficeApplication, {{"DE201910031234", "DE102019031234"},
                                                  {"de 201910031234", "DE102019031234"},
                                                  {"DE 10 2019 031 234.5", "DE102019031234"},
                                                  {"DE201810031234", "DE102018031234"},
                                                  {"DE200410000001", "DE102004000001"},
                                                  {"DE202110031234", "DE102021031234"},
                                                  {"DE201920031234", "DE202019031234"},
                                                  {"DE102020031234", "DE102020031234"},
                                                  {"DE 10 2020 031 234.5", "DE102020031234"},
                                                  // The printed groups name the one document
                                                  // the digits alone would not.
                                                  {"DE 20 2010 031 234.5", "DE 20 2010 031 234"},
                                                  {"DE202010031234.5", "DE 20 2010 031 234"},
                                                  {"DE 20 2010 031234", "DE 20 2010 031 234"},
                                                  {"DE 20 2010 031 234", "DE 20 2010 031 234"},
                                                  // Either order reads one document.
                                                  {"DE202020031234", "DE202020031234"},
                                                  {"DE 20 2020 031 234", "DE202020031234"},
                                                  {"DE202210031234", "DE102022031234"},
                                                  // A utility model of 2010 or 2022, or the service's
                                                  // application of 2020.
                                                  {"DE202010031234", nullptr},
                                                  {"DE 202010031234", nullptr},
                                                  {"DE202022031234", nullptr}});
  const auto named = [](const char* typed) { return brivo::DocumentsNamed(NumberKind::kOfficeApplication, typed); };
  EXPECT_EQ(named("DE202010031234"), (std::vector<std::string>{"DE 20 2010 031 234", "DE 10 2020 031 234"}));
  EXPECT_EQ(named("de202022031234."), (std::vector<std::string>{"DE 20 2022 031 234", "DE 22 2020 031 234"}));
  EXPECT_TRUE(named("DE201910031234").empty());
  EXPECT_TRUE(named("DE 20 2010 031 234").empty());
  EXPECT_TRUE(named("DE202020031234").empty());
  EXPECT_TRUE(brivo::DocumentsNamed(NumberKind::kOfficePublication, "DE202010031234").empty());
  constexpr auto App = ToInt(brivo::IPNOTypeEnum::IntAppNO);
  EXPECT_TRUE(brivo::clsBllMain::NameOneDocument("DE201910031234", "DE 10 2019 031 234.5", 11, App));
  EXPECT_TRUE(brivo::clsBllMain::NameOneDocument("DE202110031234", "DE102021031234", 11, App));
  EXPECT_FALSE(brivo::clsBllMain::NameOneDocument("DE102020031234", "DE 20 2010 031 234.5", 11, App));
  EXPECT_FALSE(brivo::clsBllMain::NameOneDocument("DE201910031234", "DE 20 1910 031 234", 11, App));
  // What the service writes is stored in the printed order, whichever
  // document the same digits would name typed.
  const struct {
    const char* answered;
    const char* stored;
  } answers[] = {
      {"DE202010031234", "DE102020031234"}, {"DE201910031234", "DE102019031234"},
      {"DE200710031234", "DE102007031234"}, {"DE201020031234", "DE 20 2010 031 234"},
      {"DE102020031234", "DE102020031234"}, {"KR20100012345", "KR20100012345"},
      {"US20080345678", "US20080345678"},   {"JP20100123456", "JP20100123456"},
      {"EP20080012345", "EP20080012345"},   {"DE19951012345", "DE19951012345"},
  };
  for (const auto& a : answers) EXPECT_EQ(brivo::ApplicationTheServiceWrote(a.answered), a.stored) << a.answered;
}

// Judged as typed: a US number in groups of three is a grant's, whose
// digits fold like an application's ("US 10,123,456" is no 10/123,456).
TEST(PatentNumber, AUsGrantsGroupsAreNoApplication) {
  ExpectReadings(NumberKind::kOfficeApplication, {{"US 10,123,456", nullptr},
                                                  {"US 12,345,678", nullptr},
                                                  {"us10.123.456", nullptr},
                                                  {"US 10 123 456", nullptr},
                                                  {"US 10, 123, 456", nullptr},
                                                  {"ＵＳ１０，１２３，４５６",
                                                   nullptr},
                                                  {"U.S. Ser. No. 10,123,456", nullptr},
                                                  {"US 7,654,321", nullptr},
                                                  {"US 10/123,456", "US10123456"},
                                                  {"US10/123456", "US10123456"},
                                                  {"US10123456", "US10123456"},
                                                  {"US 12/345,678.", "US12345678"}});
  ExpectReadings(NumberKind::kOfficePublication,
                 {{"US 10,123,456", "US10123456"}, {"US 10.123.456 B2", "US10123456B2"}});
  ExpectReadings(NumberKind::kUsPatent, {{"US 10,123,456", "10123456"}, {"10 123 456", "10123456"}});
}

// The office numbers trademarks 40: no patent's number.
TEST(PatentNumber, AKoreanTrademarkIsNoPatent) {
  ExpectReadings(NumberKind::kOfficePublication, {{"KR 40-2010-0012345", nullptr},
                                                  {"KR4020100012345", nullptr},
                                                  {"KR 40-1234567", nullptr},
                                                  {"KR 10-2010-0012345", "KR20100012345A"}});
  ExpectReadings(NumberKind::kWholePublication, {{"KR 40-2010-0012345", nullptr}});
  ExpectReadings(NumberKind::kOfficeApplication, {{"KR 40-2010-0012345", nullptr}});
  ExpectReadings(NumberKind::kKoreanNumber, {{"40-2010-0012345", nullptr}, {"40-1234567", nullptr}});
  ExpectReadings(NumberKind::kKoreanApplication, {{"40-2010-0012345", nullptr}, {"KR4020100012345", nullptr}});
}

// The words before a US number name its kind, for which alone it is read:
// a patent's a grant, a publication's a published application, a serial
// number's an application.
TEST(PatentNumber, CourtPapersWordsNameTheKindTheyAreReadFor) {
  ExpectReadings(NumberKind::kUsPatent, {{"US Patent No. 7,654,321", "7654321"},
                                         {"U.S. Pat. 7,654,321", "7654321"},
                                         {"USP 7,654,321", "7654321"},
                                         {"USP7654321", "7654321"},
                                         {"usp 5,123,456.", "5123456"},
                                         {"U.S. Patent No. 10,123,456", "10123456"},
                                         {"USPP12,345", "PP12345"},
                                         {"USP", nullptr},
                                         {"USPX7654321", nullptr},
                                         {"U.S. Pub. No. 2010/0123456", nullptr},
                                         {"U.S. Patent No. 2010/0123456", nullptr},
                                         {"U.S. Ser. No. 10/123,456", nullptr}});
  ExpectReadings(NumberKind::kUsPublication, {{"U.S. Pub. No. 2010/0123456 A1", "20100123456"},
                                              {"U.S. Patent Application Publication No. 2010/0123456", "20100123456"},
                                              {"U.S. Pub. No. 20100123456", "20100123456"},
                                              {"U.S. Patent No. 2010/0123456", nullptr},
                                              {"U.S. Patent No. 7,654,321", nullptr},
                                              {"U.S. Pub. No. 7,654,321", nullptr},
                                              {"U.S. Pub. No.", nullptr}});
  ExpectReadings(NumberKind::kOfficePublication, {{"U.S. Pub. No. 2010/0123456 A1", "US2010123456A1"},
                                                  {"USP 7,654,321", "US7654321"},
                                                  {"U.S. Pat. 7,654,321 B2", "US7654321B2"},
                                                  {"U.S. Pub. No. 7,654,321", nullptr},
                                                  {"U.S. Patent No. 2010/0123456 A1", nullptr},
                                                  {"U.S. Ser. No. 10/123,456", nullptr},
                                                  {"U.S. Ser. No. 10123456", nullptr}});
  ExpectReadings(NumberKind::kWholePublication, {{"USP 7,654,321", "US7654321"},
                                                 {"U.S. Pub. No. 2010/0123456 A1", "US20100123456A1"}});
  ExpectReadings(NumberKind::kOfficeApplication, {{"U.S. Ser. No. 10/123,456", "US10123456"},
                                                  {"U.S. Ser. No. 12/345,678", "US12345678"},
                                                  {"U.S. Ser. No. 10123456", "US10123456"},
                                                  {"U.S. Patent No. 7,654,321", nullptr},
                                                  {"U.S. Patent No. 10123456", nullptr},
                                                  {"U.S. Pub. No. 2010/0123456", nullptr},
                                                  {"U.S. Ser. No. 7,654,321", nullptr},
                                                  {"U.S. Ser. No.", nullptr}});
}

TEST(PatentNumber, EverySiteKindHasItsGrammar) {
  constexpr auto App = ToInt(brivo::IPNOTypeEnum::IntAppNO);
  constexpr auto Pub = ToInt(brivo::IPNOTypeEnum::IntPubNO);
  constexpr auto Reg = ToInt(brivo::IPNOTypeEnum::intRegNO);
  constexpr auto IPNO = ToInt(brivo::IPNOTypeEnum::intIPNO);
  const struct {
    int site;
    int type;
    std::optional<NumberKind> kind;
  } cases[] = {
      {30, Reg, NumberKind::kUsPatent},
      {30, IPNO, NumberKind::kUsPatent},
      {31, Pub, NumberKind::kUsPublication},
      {31, IPNO, NumberKind::kUsPublication},
      {80, App, NumberKind::kAustralianApplication},
      {80, IPNO, NumberKind::kAustralianApplication},
      {11, Pub, NumberKind::kOfficePublication},
      {11, App, NumberKind::kOfficeApplication},
      {10, Pub, NumberKind::kOfficePublication},
      {20, Pub, NumberKind::kOfficePublication},
      {250, IPNO, NumberKind::kWholePublication},
      // The patent number of its older pages.
      {250, Reg, NumberKind::kUsPatent},
      {40, IPNO, NumberKind::kOfficePublication},
      {40, Pub, NumberKind::kOfficePublication},
      {50, IPNO, NumberKind::kOfficePublication},
      {50, App, NumberKind::kGermanFileNumber},
      {51, Pub, NumberKind::kOfficePublication},
      {51, IPNO, NumberKind::kOfficePublication},
      // The document search's pages give applications of every office.
      {51, App, std::nullopt},
      {1, App, NumberKind::kChineseApplication},
      {1, IPNO, NumberKind::kChineseApplication},
      {2, App, NumberKind::kChineseApplication},
      {7, App, NumberKind::kChineseApplication},
      {251, App, NumberKind::kChineseApplication},
      {252, App, NumberKind::kChineseApplication},
      {1, Pub, NumberKind::kChinesePublication},
      {252, Pub, NumberKind::kChinesePublication},
      {60, Pub, NumberKind::kJapaneseNumber},
      {60, App, NumberKind::kJapaneseNumber},
      {60, IPNO, NumberKind::kJapaneseCaseKey},
      {70, App, NumberKind::kKoreanApplication},
      {70, Pub, NumberKind::kKoreanNumber},
      {110, App, NumberKind::kIndianApplication},
      {200, App, NumberKind::kTaiwaneseApplication},
      {201, IPNO, NumberKind::kTaiwaneseCaseKey},
      {210, Pub, NumberKind::kHongKongNumber},
      // PatentLens: its result list's key, its page's heading.
      {240, IPNO, NumberKind::kPatentLensKey},
      {240, Pub, NumberKind::kOfficePublication},
      // Numbers the site keeps none of: a US grant's application, the
      // Indian list's own key (its number type).
      {30, App, std::nullopt},
      {110, IPNO, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.site) + "/" + std::to_string(c.type));
    EXPECT_EQ(brivo::NumberKindOf(c.site, c.type), c.kind);
  }
  // What an earlier base stored is sent as the site takes it; what the
  // grammar does not read is sent as stored.
  EXPECT_EQ(brivo::NumberAsSiteTakesIt("7654321 B2", 30, Reg), "7654321");
  EXPECT_EQ(brivo::NumberAsSiteTakesIt("US 2010/0123456 A1", 31, Pub), "20100123456");
  EXPECT_EQ(brivo::NumberAsSiteTakesIt("12345/98", 80, App), "12345/98");
  EXPECT_EQ(brivo::NumberAsSiteTakesIt("7654321 B2", 70, Reg), "7654321 B2");
  EXPECT_EQ(brivo::NumberAsSiteTakesIt("\uff10\uff17\uff16\uff15\uff14\uff13\uff12\uff11", 30, Reg), "7654321");
}

// A US grant and a US publication before grant are numbered apart: every
// grammar that reads a US number tells which series it is in; other
// offices number both alike, and a number not read tells nothing.
TEST(PatentNumber, UsGrantsAndPublicationsAreTwoSeries) {
  using brivo::NumberSeries;
  const struct {
    NumberKind kind;
    const char* text;
    std::optional<NumberSeries> series;
  } rows[] = {
      {NumberKind::kUsPatent, "6000000", NumberSeries::kGrant},
      {NumberKind::kUsPatent, "US 7,654,321 B2", NumberSeries::kGrant},
      {NumberKind::kUsPatent, "D512,345", NumberSeries::kGrant},
      {NumberKind::kUsPatent, "US20100268739A1", std::nullopt},
      {NumberKind::kUsPublication, "US 2010/0268739 A1", NumberSeries::kPublicationBeforeGrant},
      {NumberKind::kUsPublication, "6000000", std::nullopt},
      {NumberKind::kWholePublication, "US6000000", NumberSeries::kGrant},
      {NumberKind::kWholePublication, "USD512345S", NumberSeries::kGrant},
      {NumberKind::kWholePublication, "USRE38123E", NumberSeries::kGrant},
      {NumberKind::kWholePublication, "US7654321B2", NumberSeries::kGrant},
      {NumberKind::kWholePublication, "US20100268739A1", NumberSeries::kPublicationBeforeGrant},
      {NumberKind::kWholePublication, "US2010/0268739A1", NumberSeries::kPublicationBeforeGrant},
      {NumberKind::kWholePublication, "EP2222222A1", std::nullopt},
      {NumberKind::kWholePublication, "EP2222222B1", std::nullopt},
      {NumberKind::kWholePublication, "6000000", std::nullopt},
      {NumberKind::kOfficePublication, "US 7,654,321 B2", NumberSeries::kGrant},
      {NumberKind::kOfficePublication, "US 2010/0123456 A1", NumberSeries::kPublicationBeforeGrant},
      {NumberKind::kOfficePublication, "JP 2005-123456 A", std::nullopt},
      {NumberKind::kPatentLensKey, "US_7654321_B2", NumberSeries::kGrant},
      {NumberKind::kPatentLensKey, "US_2010_0123456_A1", NumberSeries::kPublicationBeforeGrant},
      {NumberKind::kPatentLensKey, "WO_2006_098765", std::nullopt},
      {NumberKind::kJapaneseNumber, "JP3123456 B2", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(brivo::SeriesOf(row.kind, row.text), row.series);
  }
}

}  // namespace
