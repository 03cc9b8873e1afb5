// Numbers as they arrive pasted from pages and PDFs fold to the one text
// that is checked, stored and compared.

#include <gtest/gtest.h>

#include "platform/text/number_fold.h"

namespace {

TEST(NumberFold, EverySpellingGivesTheOneText) {
  const struct {
    const char* typed;
    const char* folded;
  } cases[] = {
      {"US7654321", "US7654321"},
      {"US\u00a07654321", "US 7654321"},
      {"US\u30007654321", "US 7654321"},
      {"US7654321\u200b", "US7654321"},
      {"\ufeffEP1234567\u200e", "EP1234567"},
      {"EP1234567\u00a0", "EP1234567"},
      {"\uff25\uff301234567", "EP1234567"},
      {"\uff35\uff33\uff17\uff16\uff15\uff14\uff13\uff12\uff11", "US7654321"},
      {"US7654321  B2", "US7654321 B2"},
      {"US7654321\u00a0\u2003\tB2", "US7654321 B2"},
      {"\u7279\u9858\uff12\uff10\uff10\uff15\uff0d123456", "\u7279\u98582005-123456"},
      {"CN201010123456\uff0e7", "CN201010123456.7"},
      // A number's own digit groups.
      {"7,654,321", "7654321"},
      {"7.654.321", "7654321"},
      {"EP 1 234 567", "EP 1234567"},
      {"EP\u00a01\u2009234\u202f567 A1", "EP 1234567 A1"},
      {"7, 654, 321", "7654321"},
      {"D051,234", "D051234"},
      // Separators that are no number's groups stay, for the grammar to
      // refuse: two numbers are never made one.
      {"7654321, 7654322", "7654321, 7654322"},
      {"7,654,321, 7,654,322", "7654321, 7654322"},
      {"7654321 7654322", "7654321 7654322"},
      {"1,234,5678", "1,234,5678"},
      {"76,54,321", "76,54,321"},
      {"1,23", "1,23"},
      // The slash of a US publication number is its grammar's.
      {"US 2010/0123456 A1", "US 2010/0123456 A1"},
      {"\uff35\uff33\uff12\uff10\uff11\uff10\uff0f\uff10\uff11\uff12\uff13\uff14\uff15\uff16", "US2010/0123456"},
      // Separators that are part of the number stay.
      {"JP,2005-123456,A", "JP,2005-123456,A"},
      {"PCT/EP2009/054321", "PCT/EP2009/054321"},
      {"WO2009/123456", "WO2009/123456"},
      {"1234/DEL/2005", "1234/DEL/2005"},
      {"US2010/01234567", "US2010/01234567"},
      {"12,,345", "12,,345"},
      {"6,123,456,", "6123456,"},
      // Dashes pasted for a hyphen.
      {"\u7279\u98582005\u2013123456", "\u7279\u98582005-123456"},
      {"10\u20122005\u20140012345", "10-2005-0012345"},
      {"10\u22122005\u20110012345", "10-2005-0012345"},
      {"10\u20102005\ufe630012345", "10-2005-0012345"},
      {"\u200b\u3000", ""},
      {"", ""},
      // Not UTF-8: left for the caller's refusal.
      {"20\xff", "20\xff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(text::FoldNumber(c.typed), c.folded);
  }
}

TEST(NumberFold, WhatNoNumberHoldsIsNamed) {
  const struct {
    const char* text;
    const char* first;  // null: none
  } cases[] = {
      {"US7654321 B2", nullptr},
      {"\u7279\u98582005-123456", nullptr},
      {"\ud55c\uad6d10-2005-0012345", nullptr},
      {"1234/DEL/2005", nullptr},
      {"US7654321\u2192", "\u2192"},
      {"EP<1>", "<"},
      {"\u00ae12", "\u00ae"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto first = text::FirstNonNumberCharacter(c.text, " .,/-_():");
    if (c.first == nullptr) {
      EXPECT_FALSE(first.has_value()) << *first;
    } else {
      EXPECT_EQ(first.value_or(""), c.first);
    }
  }
  EXPECT_EQ(text::CharacterCount("a\u00e9\u4e2d\U0001F600"), 4u);
}

}  // namespace
