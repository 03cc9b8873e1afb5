// Each kind of patent number read by its office's grammar: the spellings
// users paste, the form the site takes, what is refused, and which spellings
// name one patent.

#include <gtest/gtest.h>

#include <string>

#include "bll/bll_main.h"
#include "bll/patent_number.h"
#include "bll/text_rules.h"
#include "platform/text/number_fold.h"

namespace {

using brivo::NumberKind;

struct Spelling {
  const char* typed;
  const char* written;  // null: refused
};

void ExpectReadings(NumberKind kind, std::initializer_list<Spelling> spellings) {
  for (const Spelling& s : spellings) {
    SCOPED_TRACE(s.typed);
    const auto read = brivo::ReadPatentNumber(kind, text::FoldNumber(s.typed));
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
                  {"D051,234", "D051234"},
                  {"USD512345S", "D512345"},
                  {"RE38,123 E", "RE38123"},
                  {"pp12,345 P3", "PP12345"},
                  {"10,123,456 B2", "10123456"},
                  {"5,123,456 A", "5123456"},
                  // Two numbers, or one no US grant has.
                  {"7654321, 7654322", nullptr},
                  {"7,654,321, 7,654,322", nullptr},
                  {"7654321 7654322", nullptr},
                  {"7654321,7654322", nullptr},
                  {"76,54,321", nullptr},
                  {"7,654,3210", nullptr},
                  {"7654321 A1", nullptr},
                  {"7654321 B2 B2", nullptr},
                  {"EP7654321", nullptr},
                  {"123456789", nullptr},
                  {"D12345678", nullptr},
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

TEST(PatentNumber, AustralianApplicationsAreTheBareNumber) {
  ExpectReadings(NumberKind::kAustralianApplication,
                 {{"2010201234", "2010201234"},
                  {"AU2010201234", "2010201234"},
                  {"au 2010201234 A1", "2010201234"},
                  {"AU2011000001B2", "2011000001"},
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
                  {"WO98/12345", "WO9812345"},
                  {"JP3123456B2", "JP3123456B2"},
                  {"JP3123456U", "JP3123456U"},
                  {"JP 2005-123456 A", "JP2005123456A"},
                  {"JPH10123456A", "JPH10123456A"},
                  {"DE102005012345A1", "DE102005012345A1"},
                  {"EP1234567, EP1234568", nullptr},
                  {"EP1234567 EP1234568", nullptr},
                  {"EP1234567-1234568", nullptr},
                  {"EP1234567 U", nullptr},
                  {"JP3123456 A1 B2", nullptr},
                  {"1234567", nullptr},
                  {"PCT/EP2009/054321", nullptr},
                  {"EP", nullptr}});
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

TEST(PatentNumber, OnlyTheSitesOfAGrammarReadOne) {
  constexpr auto App = ToInt(brivo::IPNOTypeEnum::IntAppNO);
  constexpr auto Pub = ToInt(brivo::IPNOTypeEnum::IntPubNO);
  constexpr auto Reg = ToInt(brivo::IPNOTypeEnum::intRegNO);
  constexpr auto IPNO = ToInt(brivo::IPNOTypeEnum::intIPNO);
  EXPECT_EQ(brivo::NumberKindOf(30, Reg), NumberKind::kUsPatent);
  EXPECT_EQ(brivo::NumberKindOf(30, IPNO), NumberKind::kUsPatent);
  EXPECT_EQ(brivo::NumberKindOf(31, Pub), NumberKind::kUsPublication);
  EXPECT_EQ(brivo::NumberKindOf(31, IPNO), NumberKind::kUsPublication);
  EXPECT_EQ(brivo::NumberKindOf(80, App), NumberKind::kAustralianApplication);
  EXPECT_EQ(brivo::NumberKindOf(80, IPNO), NumberKind::kAustralianApplication);
  EXPECT_EQ(brivo::NumberKindOf(11, Pub), NumberKind::kOfficePublication);
  EXPECT_FALSE(brivo::NumberKindOf(11, App).has_value());
  EXPECT_FALSE(brivo::NumberKindOf(30, App).has_value());
  EXPECT_FALSE(brivo::NumberKindOf(10, Pub).has_value());
  EXPECT_FALSE(brivo::NumberKindOf(250, IPNO).has_value());
  // What an earlier base stored is sent as the site takes it; what the
  // grammar does not read is sent as stored.
  EXPECT_EQ(brivo::NumberAsSiteTakesIt("7654321 B2", 30, Reg), "7654321");
  EXPECT_EQ(brivo::NumberAsSiteTakesIt("US 2010/0123456 A1", 31, Pub), "20100123456");
  EXPECT_EQ(brivo::NumberAsSiteTakesIt("12345/98", 80, App), "12345/98");
  EXPECT_EQ(brivo::NumberAsSiteTakesIt("7654321 B2", 70, Reg), "7654321 B2");
}

}  // namespace
