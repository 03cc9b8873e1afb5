// The number rules: type digit of Chinese application numbers, padding of
// US numbers, Chinese numbers per site.

#include <gtest/gtest.h>

#include <string>

#include "bll/bll_main.h"
#include "bll/patent_number.h"

namespace {

using brivo::clsBllMain;
using brivo::ToInt;
using Type = brivo::CaseTypeIDEnum;

struct TypeCase {
  std::string appNO;
  Type expected;
};

class CNIPTypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(CNIPTypeTest, FromTheTypeDigit) {
  EXPECT_EQ(clsBllMain::GetCNIPType(GetParam().appNO), ToInt(GetParam().expected)) << GetParam().appNO;
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, CNIPTypeTest,
    ::testing::Values(TypeCase{"CN200410012345.6", Type::Invention},  // CN, 16 characters: 7th
                      TypeCase{"cn200420012345.6", Type::UtilityModel}, TypeCase{"CN200430012345.6", Type::Design},
                      TypeCase{"CN200480012345.6", Type::Invention}, TypeCase{"CN200490012345.6", Type::UtilityModel},
                      TypeCase{"CN200450012345.6", Type::Other},
                      TypeCase{"CN93100001.1", Type::Invention},       // CN, 12 characters: 5th
                      TypeCase{"CN93300001.1", Type::Design},
                      TypeCase{"9380000123", Type::Invention},         // 10 characters: 3rd
                      TypeCase{"93200001.1", Type::UtilityModel},
                      TypeCase{"20042001234x", Type::UtilityModel},    // otherwise: 5th
                      TypeCase{"200410012345.6", Type::Invention},
                      TypeCase{"ZL200410012345.6", Type::Other}, TypeCase{"", Type::Other},
                      TypeCase{"CN", Type::Other}, TypeCase{"1234", Type::Other},
                      // An eight-digit number without its check digit, as
                      // sites 1, 2 and 7 write it, by its own type digit
                      // (3rd), however long the text.
                      TypeCase{"98123456", Type::Invention}, TypeCase{"98223456", Type::UtilityModel},
                      TypeCase{"98323456", Type::Design}, TypeCase{"98123456.7", Type::Invention},
                      TypeCase{"981234567", Type::Invention}, TypeCase{"CN98123456", Type::Invention},
                      TypeCase{"CN98223456", Type::UtilityModel}, TypeCase{"cn98323456", Type::Design},
                      TypeCase{"CN201030123456", Type::Design}, TypeCase{"201020123456", Type::UtilityModel}));

struct PadCase {
  std::string input;
  std::string output;
  bool result;
};

class CorrectUSPATFTNOTest : public ::testing::TestWithParam<PadCase> {};

TEST_P(CorrectUSPATFTNOTest, PadsToSevenCharacters) {
  std::string number = GetParam().input;
  EXPECT_EQ(clsBllMain::CorrectUSPATFTNO(number), GetParam().result) << GetParam().input;
  EXPECT_EQ(number, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(Numbers, CorrectUSPATFTNOTest,
                         ::testing::Values(PadCase{"D12345", "D012,345", true}, PadCase{"234567", "0,234,567", true},
                                           PadCase{"RE1234", "RE01,234", true}, PadCase{"12,345", "0,012,345", true},
                                           PadCase{"PP12", "PP00,012", true}, PadCase{"7", "0,000,007", true},
                                           PadCase{"6,123,456", "6,123,456", false},
                                           PadCase{"1234567", "1234567", false}, PadCase{"", "", false},
                                           // Nothing to pad: no digit, or more than digits after the prefix.
                                           PadCase{"ABC", "ABC", false}, PadCase{"D12A", "D12A", false}));

struct NumberCase {
  std::string input;
  int32_t site;
  brivo::IPNOTypeEnum type;
  std::string output;
};

class CheckIPNOTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(CheckIPNOTest, RewritesForTheSite) {
  std::string number = GetParam().input;
  EXPECT_EQ(clsBllMain::CheckIPNO(number, GetParam().site, ToInt(GetParam().type)), 0);
  EXPECT_EQ(number, GetParam().output);
}

constexpr auto App = brivo::IPNOTypeEnum::IntAppNO;
constexpr auto Pub = brivo::IPNOTypeEnum::IntPubNO;

INSTANTIATE_TEST_SUITE_P(
    Sites, CheckIPNOTest,
    ::testing::Values(NumberCase{"CN200410012345.6", 1, App, "200410012345.6"},
                      NumberCase{"cn200410012345.6", 251, App, "200410012345.6"},
                      NumberCase{"200410012345.6", 2, App, "CN200410012345"},
                      NumberCase{"CN200410012345", 2, App, "CN200410012345"},
                      NumberCase{"200410012345.6", 5, App, "CN200410012345.6"},
                      NumberCase{"200410012345.6", 252, App, "CN200410012345.6"},
                      NumberCase{"CN200410012345.6", 7, App, "200410012345"},
                      NumberCase{"CN1234567A", 1, Pub, "1234567A"}, NumberCase{"Cn1234567A", 7, Pub, "1234567A"},
                      NumberCase{"CN1234567A", 251, Pub, "1234567A"}, NumberCase{"1234567A", 2, Pub, "CN1234567A"},
                      NumberCase{"1234567A", 5, Pub, "CN1234567A"},
                      // Every other combination stays as it is.
                      NumberCase{"CN1234567A", 252, Pub, "CN1234567A"},
                      NumberCase{"CN200410012345.6", 10, App, "CN200410012345.6"},
                      NumberCase{"CN200410012345.6", 1, brivo::IPNOTypeEnum::intIPNO, "CN200410012345.6"},
                      NumberCase{"200410012345.6", 1, brivo::IPNOTypeEnum::intRegNO, "200410012345.6"}));

// Documents of one number are told apart by their kind codes; one left out
// names any of them.
TEST(PatentKey, DocumentsOfOneNumber) {
  constexpr int32_t kSite = 11;
  constexpr auto kPub = ToInt(brivo::IPNOTypeEnum::IntPubNO);
  const struct {
    const char* a;
    const char* b;
    bool oneDocument;
    bool anyDocument;  // a names any document of its number
  } cases[] = {
      {"JP3123456U", "JP3123456B2", false, false},
      {"JP3123456", "JP3123456B2", true, true},
      {"KR20100012345U", "KR20100012345A", false, false},
      {"KR20100012345", "KR20100012345U", true, true},
      {"CN1234567B", "CN1234567A", false, false},
      {"CN101234567A", "CN101234567B", true, false},
      {"EP1234567A1", "EP1234567B1", true, false},
      {"JP3123456U", "JP3123457U", false, false},
      {"CN1345678A", "CN100456789C", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(clsBllMain::NameOneDocument(c.a, c.b, kSite, kPub), c.oneDocument);
    EXPECT_EQ(clsBllMain::NamesAnyDocument(c.a, kSite, kPub), c.anyDocument);
  }
}

// Spellings of one patent share its key on a site; another patent's
// number, or the number on a site whose rule does not join them, does not.
TEST(PatentKey, OnePatentOneKey) {
  constexpr auto Reg = brivo::IPNOTypeEnum::intRegNO;
  constexpr auto IPNO = brivo::IPNOTypeEnum::intIPNO;
  const struct {
    int32_t site;
    brivo::IPNOTypeEnum type;
    std::string a;
    std::string b;
    bool same;
  } cases[] = {
      {30, Reg, "7654321", "7,654,321", true},
      {30, Reg, "7654321", "7 654 321", true},
      {30, IPNO, "7654321", "7,654,321", true},
      {30, Reg, "D12345", "D012,345", true},
      {30, Reg, "RE1234", "re01234", true},
      {30, Reg, "7654321", "7654322", false},
      {30, Reg, "7654321", "US7654321", true},
      {30, Reg, "7654321", "US7654321B2", true},
      {30, Reg, "7654321", "7654321 B2", true},
      {30, Reg, "7654321", "7.654.321", true},
      {30, IPNO, "D51234", "D051,234", true},
      {30, Reg, "7654321, 7654322", "7654321", false},
      {30, Reg, "7654321, 7654322", "76543217654322", false},
      {30, Reg, "7,654,321, 7,654,322", "76543217654322", false},
      {30, Reg, "D51234", "51234", false},
      {11, Pub, "EP 1 234 567", "EP1234567", true},
      {11, Pub, "EP1234567A1", "EP1234567", true},
      {11, Pub, "EP1234567 B1", "ep1234567.a1", true},
      {11, Pub, "EP1234567", "EP1234568", false},
      {11, Pub, "EP1234567", "DE1234567", false},
      {11, Pub, "WO2010/123456", "WO2010123456", true},
      {11, Pub, "WO2010/123456", "WO2010/123457", false},
      {11, Pub, "JP3123456B2", "JP3123456U", false},
      // A grant's number without its kind code, as the Open Patent Services
      // write it, is any of its documents.
      {11, Pub, "JP3123456B2", "JP3123456", true},
      {11, Pub, "JP3123456U", "JP3123456", true},
      {11, Pub, "JP3123456B2", "JP3123457", false},
      {11, Pub, "JP3123456B2", "jp 3123456 B1", true},
      {11, Pub, "JP3123456U", "JP3123456 U", true},
      {11, Pub, "JP2005-123456 A", "JP2005123456", true},
      {11, App, "EP1234567A1", "EP1234567", false},  // no kind code on an application number
      {11, App, "EP10123456.7", "ep 10 123 456", true},
      {11, App, "ZL201010123456.7", "CN201010123456", true},
      {11, App, "EP10123456.7", "EP10123457.7", false},
      {10, Pub, "EP1234567A1", "EP1234567", true},
      {10, Pub, "EP1234567A1", "EP1234568", false},
      {31, Pub, "US 2010/0123456 A1", "US20100123456A1", true},
      {31, Pub, "US2010/0123456A1", "US20100123456A1", true},
      {31, Pub, "US20100123456", "US20100123456A1", true},
      {31, Pub, "20100123456", "US20100123456A9", true},
      {31, IPNO, "20100123456", "US20100123456A1", true},
      {31, Pub, "US20100123456A1", "US20100123457A1", false},
      {31, Pub, "US20100123456", "US20100123456B1", false},
      {31, Pub, "US7654321", "US7654321 B2", false},
      {31, Pub, "US 2010-0123456 A1", "US20100123456A1", true},
      {31, Pub, "US2010123456", "US20100123456A1", true},
      {31, IPNO, "US2010123456", "20100123456", true},
      {31, Pub, "US2010123456", "US2010123457", false},
      {1, App, "CN201010123456", "CN201010123456.7", true},
      {1, App, "CN201010123456.8", "201010123456.7", true},
      {1, App, "2010101234567", "201010123456.X", true},
      {1, App, "98123456.1", "CN98123456", true},
      {251, App, "CN201010123456", "201010123456.7", true},
      {1, IPNO, "CN201010123456.7", "CN201010123456", true},
      {1, App, "201010123456.7", "201010123457.7", false},
      {1, Pub, "CN1234567A", "CN1234567B", false},
      {11, Pub, "CN1234567B", "CN1234567", true},
      {11, Pub, "CN1234567A", "CN1234567", true},
      {11, Pub, "CN1234567B", "CN1234568", false},
      {80, App, "2010101234567", "201010123456.7", false},  // not a Chinese site
      {80, App, "2010201234", "AU2010201234", true},
      {80, App, "2010201234", "au 2010201234 A1", true},
      {80, IPNO, "AU2011000001", "2011000001", true},
      {80, App, "2010201234", "2010201235", false},
      {1, App, "CN101234567", "10123456.7", false},  // a publication number is no application's
      {70, App, "1020050012345", "1020050012346", false},
      // Every office's spellings of one patent, and its different patents.
      {11, Pub, "EP0123456A1", "EP123456A1", true},
      {11, Pub, "EP0123456A1", "EP1234560A1", false},
      {11, Pub, "US 2010/0123456 A1", "US20100123456A1", true},
      {11, Pub, "USD512345S", "USD0512345", true},
      {11, Pub, "USD512345S", "US512345", false},
      {11, Pub, "USRE38123E", "USRE038123", true},
      {11, Pub, "KR10-2010-0012345", "KR20100012345A", true},
      {11, Pub, "KR10-2010-0012345", "KR20-2010-0012345", false},
      {11, Pub, "KR20-2010-0012345", "KR20100012345U", true},
      // The service's year and serial without a kind code: either right's.
      {11, Pub, "KR20-2010-0012345", "KR20100012345", true},
      {11, Pub, "KR 10-2010-0012345 A", "KR20100012345", true},
      {11, Pub, "KR 10-2010-0012345 A", "KR20100012346", false},
      {11, Pub, "DE 10 2010 012 345 A1", "DE102010012345A1", true},
      {11, Pub, "TWI123456B", "TW I123456", true},
      {60, Pub, "2005-123456", "2005123456", true},
      {60, Pub, "2005-123456", "JP2005-123456", true},
      {60, Pub, "JPH10-123456", "1998-123456", true},
      {60, Pub, "2005-123456", "2005-123457", false},
      {60, Pub, "2005-123456 A", "2005-123456 U", false},
      {60, Reg, "3123456 B2", "3123456 U", false},
      {60, Reg, "1234567 B2", "1234567 S", false},  // a design of a grant's number
      {60, Pub, "H07-012345 A", "H07-012345 B2", false},  // the examined publication's own series
      {11, Pub, "JPH07012345B2", "JP1995-012345 B2", true},
      {60, IPNO, "JP,2005-123456,A", "JP2005-123456", true},
      // The site's key keeps the kind code of another document.
      {60, IPNO, "JP,3123456,B2", "JP3123456U", false},
      {60, IPNO, "JP,1993-012345,A", "JP H05-012345 U", false},
      {60, IPNO, "JP,2005-123456,A", "JP,2005-123456,S", false},
      {60, IPNO, "JP,2005-123456,A", "JP-A-2005-123456", true},
      {60, IPNO, "JP,2005-123456,", "JP2005-123456 A", true},
      {70, App, "10-2010-0012345", "1020100012345", true},
      {70, App, "10-2010-0012345", "KR 10-2010-0012345", true},
      {70, App, "10-2010-0012345", "10 2010 0012345", true},
      {70, App, "10-2010-0012345", "20-2010-0012345", false},
      {110, App, "201647012345", "IN201647012345", true},
      {110, App, "201647012345", "201647012345 A", true},
      {110, App, "201647012345", "201647012346", false},
      {200, App, "099123456", "TW099123456", true},
      {200, App, "099123456", "099123457", false},
      {200, IPNO, "TW099123456", "099123456", true},
      {250, IPNO, "US7654321B2", "US7654321", true},
      {250, IPNO, "US7654321B2", "US7654322B2", false},
      {250, IPNO, "US20100123456A1", "US2010123456", true},
      {252, Pub, "CN101234567A", "CN101234567", true},
      {252, Pub, "CN101234567A", "CN101234567B", true},
      {252, Pub, "CN101234567A", "CN101234568A", false},
      {1, App, "CN 2010 1 0123456.7", "201010123456.7", true},
      {1, App, "ZL201010123456.7", "CN201010123456", true},
      {251, App, "2010 1 0123456.7", "CN201010123456.7", true},
      {1, App, "ZL201010123456.7", "ZL201010123457.7", false},
      {30, Reg, "D1,012,345", "USD1012345S", true},
      {30, Reg, "D1,012,345", "D101,234", false},
      {30, Reg, "D 512,345", "D512345", true},
      {30, Reg, "RE 38,123 E", "RE38123", true},
      {30, Reg, "\uff17\uff16\uff15\uff14\uff13\uff12\uff11", "07654321", true},
      {80, App, "AU 2011 000 001", "2011000001", true},
      // A kind code of another series names another patent than the
      // utility patent of the same digits.
      {30, Reg, "512345 S", "512345", false},
      {30, Reg, "38123 E", "38123", false},
      {30, Reg, "12345 P3", "12345", false},
      {30, Reg, "1234 H", "1234", false},
      {11, Pub, "US512345S", "US512345", false},
      {11, Pub, "US38123E", "US38123B1", false},
      // An office without a grammar of its own numbers its utility models
      // apart from its patents.
      {11, Pub, "AT12345U1", "AT12345B", false},
      {11, Pub, "PL12345Y1", "PL12345B1", false},
      {11, Pub, "AT12345U1", "AT12345 U1", true},
      {11, Pub, "GB2123456A", "GB2123456B", true},
      // A year no era had.
      {60, Pub, "S80-123456", "2005-123456", false},
      {60, Pub, "H40-123456", "2028-123456", false},
      {60, Pub, "H10-123456", "S10-123456", false},
      {60, Pub, "11-204957(2005)", "2005-204957", false},
      {11, Pub, "KR10-2010-0012345U", "KR10-2010-0012345", false},
      {70, App, "10-1234567 Y1", "10-1234567", false},
      {11, Pub, "KR20-2010-0012345 U", "KR20100012345U", true},
      // An international publication in every spelling, also as earlier
      // bases stored it ("WO9812345", "WO199812345").
      {11, Pub, "WO 98/12345", "WO1998012345A1", true},
      {11, Pub, "WO 98/12345", "WO9812345", true},
      {11, Pub, "WO 1998/12345", "WO199812345", true},
      {11, Pub, "WO/2010/123456", "WO2010123456", true},
      {250, IPNO, "WO 98/12345", "WO1998012345A1", true},
      {250, IPNO, "WO9812345A1", "WO 1998/12345", true},
      {11, Pub, "WO 98/12345", "WO 98/12346", false},
      {11, Pub, "WO 98/12345", "WO 99/12345", false},
      // A Taiwanese application before 2011 with the year's two digits or
      // three.
      {200, App, "99123456", "099123456", true},
      {200, App, "TW 92123456", "092123456", true},
      {201, IPNO, "TW99123456", "TW099123456", true},
      {200, App, "99123456", "099123457", false},
      // Site 70's year and serial alone are a patent's application.
      {70, App, "20100012345", "10-2010-0012345", true},
      {70, App, "20100012345", "20-2010-0012345", false},
      // Printed forms with the full stop of a sentence, or the series
      // abbreviated.
      {30, Reg, "7,654,321.", "7654321", true},
      {30, Reg, "Re. 38,123", "RE38123", true},
      {30, Reg, "USRE38123E1", "RE38123", true},
      {30, Reg, "Des. 512,345", "D512345", true},
      {30, Reg, "Des. 512,345", "512345", false},
      {11, Pub, "EP1234567.", "EP1234567", true},
      {11, Pub, "DE 195 12 345 A1", "DE19512345A1", true},
      {11, Pub, "AU 714567 B2", "AU714567", true},
      {11, Pub, "AU 714567 B2", "AU 2011 714 567", false},
      {11, App, "JP 2010-123456", "JP2010123456", true},
      {11, App, "KR 10-2010-0012345", "KR1020100012345", true},
      {11, App, "KR 10-2010-0012345", "KR 20-2010-0012345", false},
      {11, App, "DE 10 2010 012 345.6", "DE102010012345", true},
      {11, App, "US 12/345,678", "US12345678", true},
      {11, App, "PCT/US2010/012345", "PCT/US2010/12345", true},
      {11, App, "PCT/US2010/012345", "PCT/EP2010/012345", false},
      // A European application's year in two digits and as the service
      // writes it, in full with a seven-digit serial.
      {11, App, "EP 08 012 345.6", "EP20080012345", true},
      {11, App, "EP 95 123 456.7", "EP19950123456", true},
      {11, App, "EP08012345", "EP20080012346", false},
      {11, App, "EP08012345", "EP20090012345", false},
      {11, App, "KR 10-2010-0012345", "KR20100012345", true},
      {11, App, "KR 10-2010-0012345", "KR20100012346", false},
      {11, App, "JP 2010-123456", "JP20100123456", true},
      {11, App, "JP H10-123456", "JP19980123456", true},
      {11, App, "JP 2010-123456", "JP20100123457", false},
      {60, Reg, "3123456", "3123456 B2", true},
      // Google's pages are its kind codes' documents; a number without
      // one is any of them.
      {250, IPNO, "EP1234567A1", "EP1234567B1", false},
      {250, IPNO, "EP1234567B1", "EP1234567B2", false},
      {250, IPNO, "DE19512345A1", "DE 195 12 345 C2", false},
      {250, IPNO, "CN101234567A", "CN101234567B", false},
      {250, IPNO, "EP1234567A1", "ep 1 234 567 A1", true},
      {250, IPNO, "EP1234567", "EP1234567B1", true},
      {250, IPNO, "EP1234567", "EP1234568B1", false},
      {250, IPNO, "US2010123456", "US20100123456A1", true},
      {250, IPNO, "KR 10-2010-0012345", "KR20100012345A", true},
      // Site 70's applications keep the right apart.
      {70, App, "20-2010-0012345", "1020100012345", false},
      // A German application as the service writes it: the year, the type
      // and the serial; a utility model of 2010 as printed before a patent
      // of 2020 as the service writes it.
      {11, App, "DE 10 2007 031 234.5", "DE200710031234", true},
      {11, App, "DE 20 2010 012 345.6", "DE201020012345", true},
      {11, App, "DE 10 2007 031 235.5", "DE200710031234", false},
      {11, App, "DE 20 2010 123 456", "DE202010123456", true},
      // The series code of a US application does not follow from the
      // service's year.
      {11, App, "US 12/345,678", "US20080345678", false},
      // An old Chinese examined application is a document of its own.
      {11, Pub, "CN1234567B", "CN1234567A", false},
      {11, Pub, "CN1234567", "CN1234567B", true},
      {11, Pub, "JP-A-63-123456", "JPS63123456A", true},
      {70, Reg, "10-1234567-0000", "10-1234567", true},
      {30, Reg, "U.S. Patent No. 7,654,321", "7654321", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.site) + " " + c.a + " / " + c.b);
    const std::string a = clsBllMain::PatentKey(c.a, c.site, ToInt(c.type));
    const std::string b = clsBllMain::PatentKey(c.b, c.site, ToInt(c.type));
    EXPECT_EQ(brivo::SameDocument(a, b), c.same) << a << " / " << b;
    EXPECT_EQ(brivo::SameDocument(b, a), c.same) << b << " / " << a;
    EXPECT_EQ(clsBllMain::NameOneDocument(c.a, c.b, c.site, ToInt(c.type)), c.same);
  }
}

}  // namespace
