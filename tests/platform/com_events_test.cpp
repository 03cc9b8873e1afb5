// Interface identifiers and the conversions a by-reference event argument
// goes through.

#include <gtest/gtest.h>

#include "platform/com/change_type.h"
#include "platform/com/error.h"
#include "platform/com/interface_id.h"
#include "tests/support/com_error.h"

namespace {

using com::Variant;
using com::VarType;

TEST(InterfaceId, TextFormRoundTripsAndRejectsOthers) {
  const auto id = com::InterfaceId::FromString("{0000010e-0000-0000-C000-000000000046}");
  EXPECT_EQ(id.ToString(), "{0000010E-0000-0000-C000-000000000046}");
  EXPECT_EQ(id.bytes[3], 0x0E);
  EXPECT_EQ(id.bytes[8], 0xC0);
  for (const char* bad : {"", "0000010E-0000-0000-C000-000000000046", "{0000010E-0000-0000-C000-00000000004}",
                          "{0000010E-0000-0000-C000-00000000004G}", "{0000010E00000-0000-C000-000000000046}"}) {
    EXPECT_EQ(testsupport::ErrorNumberOf([&] { com::InterfaceId::FromString(bad); }), com::kErrInvalidArgument) << bad;
  }
}

TEST(ChangeType, ConvertsAsTypedAssignment) {
  struct Case {
    Variant in;
    VarType type;
    Variant out;  // Empty: error `error`
    int error = 0;
  } cases[] = {
      {Variant("5"), VarType::Long, Variant(int32_t{5})},
      {Variant(2.5), VarType::Integer, Variant(int16_t{2})},
      {Variant(3.5), VarType::Integer, Variant(int16_t{4})},
      {Variant(int32_t{40000}), VarType::Integer, Variant(), com::kErrOverflow},
      {Variant(int32_t{-1}), VarType::Byte, Variant(), com::kErrOverflow},
      {Variant("abc"), VarType::Double, Variant(), com::kErrTypeMismatch},
      {Variant(1.23456), VarType::Currency, Variant(com::Currency{12346})},
      {Variant(int32_t{2}), VarType::Date, Variant(com::Date{2})},
      {Variant(int32_t{0}), VarType::Boolean, Variant(false)},
      {Variant(true), VarType::String, Variant("True")},
      {Variant("x"), VarType::Empty, Variant("x")},
      {Variant::Null(), VarType::Long, Variant(), com::kErrInvalidUseOfNull},
      {Variant(int32_t{1}), VarType::Object, Variant(), com::kErrTypeMismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    if (c.error) {
      EXPECT_EQ(testsupport::ErrorNumberOf([&] { com::ChangeType(c.in, c.type); }), c.error);
    } else {
      EXPECT_EQ(com::ChangeType(c.in, c.type), c.out);
    }
  }
}

}  // namespace
