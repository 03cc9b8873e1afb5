#include <gtest/gtest.h>

#include "common/common_main.h"
#include "common/cookie_store.h"
#include "common/user.h"
#include "platform/regex/regexp.h"
#include "tests/support/temp_dir.h"
#include "tests/support/com_error.h"

namespace {

using testsupport::ErrorNumberOf;

using testsupport::TempDir;

class TextServices : public ::testing::Test {
 protected:
  void SetUp() override { ctx->Init(base.path(), "App", ""); }
  TempDir base;
  std::shared_ptr<korm::clsCommonMain> ctx = std::make_shared<korm::clsCommonMain>();
};

TEST_F(TextServices, TrimChar) {
  struct Case {
    const char *value, *chars, *expected;
  };
  const Case cases[] = {{"  ab c  ", " ", "ab c"}, {"||", "|", ""}, {" x ", "", " x "},
                        {"|:a|b:|", "|:", "a|b"}, {"\xE4\xB8\xADx\xE4\xB8\xAD", "\xE4\xB8\xAD", "x"}};
  for (const auto& c : cases) EXPECT_EQ(ctx->TrimChar(c.value, c.chars), c.expected) << c.value;
}

TEST_F(TextServices, FirstIndexCountsUtf16Positions) {
  EXPECT_EQ(ctx->FirstIndex("a-b+c", "-+", 1), 2);
  EXPECT_EQ(ctx->FirstIndex("a-b+c", "-+", 3), 4);
  EXPECT_EQ(ctx->FirstIndex("a-b+c", "-+", 5), 0);
  EXPECT_EQ(ctx->FirstIndex("a-b", "", 1), 0);
  EXPECT_EQ(ctx->FirstIndex("\xE4\xB8\xAD\xF0\x9F\x98\x80-", "-", 1), 4);  // CJK (1 unit) + emoji (2 units)
  EXPECT_EQ(ErrorNumberOf([&] { ctx->FirstIndex("a", "a", 0); }), com::kErrInvalidArgument);
  EXPECT_EQ(ErrorNumberOf([&] { ctx->FirstIndex("a", std::string(32768, 'x'), 1); }), com::kErrOverflow);
}

TEST_F(TextServices, ReplaceAllCountsFoundCharacters) {
  std::string v = "a,b;c";
  EXPECT_EQ(ctx->ReplaceAll(v, ",;"), 2);
  EXPECT_EQ(v, "a b c");
  v = "a,b";
  EXPECT_EQ(ctx->ReplaceAll(v, ",,"), 1);
  v = "ab";
  EXPECT_EQ(ctx->ReplaceAll(v, "bx", "y"), 1);
  EXPECT_EQ(v, "ay");
  v = "ab";  // a later character matches what an earlier one inserted
  EXPECT_EQ(ctx->ReplaceAll(v, "ax", "xx"), 2);
  EXPECT_EQ(v, "xxxxb");
}

TEST_F(TextServices, GetLastPartAndSwap) {
  EXPECT_EQ(ctx->GetLastPart("a.b.c", "."), "c");
  EXPECT_EQ(ctx->GetLastPart("a.b.c", "/"), "a.b.c");
  std::string x = "1", y = "2";
  ctx->SwapString(x, y);
  EXPECT_EQ(x + y, "21");
}

TEST_F(TextServices, StringToDicAndBack) {
  auto d = ctx->StringToDic("a=1&b=2", "&", "=");
  ASSERT_TRUE(d);
  EXPECT_EQ(ctx->DicToString(d.get(), "&", "="), "a=1&b=2");
  EXPECT_EQ(ctx->DicToString(d.get()), "a;b");
  EXPECT_EQ(ErrorNumberOf([&] { ctx->StringToDic("a=1&b=2&", "&", "="); }), com::kErrSubscriptOutOfRange);
  EXPECT_EQ(ErrorNumberOf([&] { ctx->StringToDic("a=1&a=2", "&", "="); }), com::kErrKeyExists);
  auto keys = ctx->StringToDic("a;a;b");
  EXPECT_EQ(ctx->DicToString(keys.get()), "a;b");
  auto withEmpty = ctx->StringToDic("a;;b");
  EXPECT_EQ(withEmpty->Count(), 3u);
  EXPECT_TRUE(withEmpty->Exists(""));
  auto noSep = ctx->StringToDic("k", "&", "=");
  EXPECT_EQ(noSep->Find("k")->ToString(), "");
  auto whole = ctx->StringToDic("a;b", "", "");
  EXPECT_TRUE(whole->Exists("a;b"));
  EXPECT_EQ(ctx->StringToDic(""), nullptr);
  EXPECT_EQ(ctx->DicToString(nullptr), "");
}

TEST_F(TextServices, RegMatchFillsUpToThreeGroupsAndSharesFlags) {
  std::string r1 = "keep1", r2 = "keep2", r3 = "keep3";
  EXPECT_TRUE(ctx->RegMatch("ID:123", "ID:(\\d+)", r1, r2, r3));
  EXPECT_EQ(r1, "123");
  EXPECT_EQ(r2, "keep2");
  EXPECT_EQ(r3, "keep3");
  EXPECT_FALSE(ctx->RegMatch("nothing", "ID:(\\d+)", r1, r2, r3));
  EXPECT_EQ(r1, "123");
  EXPECT_TRUE(ctx->RegMatch("a-b", "(a)|(x)-", r1, r2, r3));
  EXPECT_EQ(r2, "");  // a group that took no part gives the empty text
  // The flags of g_re belong to the thread, not to RegMatch.
  EXPECT_FALSE(ctx->RegMatch("ABC", "abc"));
  ctx->g_re()->SetIgnoreCase(true);
  EXPECT_TRUE(ctx->RegMatch("ABC", "abc"));
  EXPECT_TRUE(ctx->RegMatch("XYZ", "xyz"));
  EXPECT_NE(ErrorNumberOf([&] { ctx->RegMatch("x", "("); }), 0);
}

TEST_F(TextServices, GuidsAreRecognised) {
  const std::string guid = ctx->GetGUID();
  ASSERT_EQ(guid.size(), 38u);
  EXPECT_EQ(guid.front(), '{');
  EXPECT_EQ(guid.find_first_of("abcdef"), std::string::npos);
  // Random IDs carry their version and variant.
  EXPECT_EQ(guid[15], '4');
  EXPECT_NE(std::string("89AB").find(guid[20]), std::string::npos);
  EXPECT_NE(guid, ctx->GetGUID());
  EXPECT_TRUE(ctx->ISGuid(guid).ToBool());
  EXPECT_TRUE(ctx->g_re()->Global());
  EXPECT_TRUE(ctx->ISGuid(guid.substr(0, 37)).ToBool());  // one brace is enough
  EXPECT_TRUE(ctx->ISGuid("abc").IsEmpty());
  EXPECT_TRUE(ctx->ISGuid(guid.substr(1, 36)).IsEmpty());  // too short to be tested
  EXPECT_TRUE(ctx->ISGuid("{" + std::string(36, 'z') + "}").IsEmpty());
}

TEST_F(TextServices, AbsolutePathAndCeilAndBits) {
  EXPECT_EQ(ctx->GetAbsolutePath("data/x.db"), base.path() + "/data/x.db");
  EXPECT_EQ(ctx->GetAbsolutePath("/var/x.db"), "/var/x.db");
  struct CeilCase {
    float n;
    int expected;
  };
  for (const auto& c : {CeilCase{2, 2}, CeilCase{2.0001f, 3}, CeilCase{-0.5f, 0}, CeilCase{-1.5f, -1}, CeilCase{2.1f, 3}}) {
    EXPECT_EQ(ctx->Ceil(c.n), c.expected) << c.n;
  }
  EXPECT_EQ(ErrorNumberOf([&] { ctx->Ceil(3e10f); }), com::kErrOverflow);
  EXPECT_TRUE(ctx->AllBitSet(7, 0));
  EXPECT_TRUE(ctx->AllBitSet(7, 5));
  EXPECT_FALSE(ctx->AllBitSet(5, 6));
  EXPECT_TRUE(ctx->AnyBitSet(5, 6));
  EXPECT_FALSE(ctx->AnyBitSet(5, 2));
}

TEST_F(TextServices, JSRndIsAnEighteenCharacterFraction) {
  for (int i = 0; i < 100; ++i) {
    const std::string r = ctx->JSRnd();
    ASSERT_EQ(r.size(), 18u) << r;
    ASSERT_EQ(r.substr(0, 2), "0.") << r;
  }
}

TEST_F(TextServices, SPrintFTakesACopyOfItsArguments) {
  EXPECT_EQ(ctx->SPrintF("SELECT %s FROM %s", {"a", "t"}), "SELECT a FROM t");
  EXPECT_EQ(ctx->SPrintF("[%s]", {}), "[]");  // an empty array is one empty element
}

// An object whose properties record what they were given.
class Recorder : public com::Object {
 public:
  com::Variant last;
  com::ObjectRef lastRef;
  void SetProperty(std::string_view, const com::Variant& v) override { last = v; }
  void SetPropertyRef(std::string_view, const com::ObjectRef& r) override { lastRef = r; }
  std::vector<com::MemberInfo> Members() const override {
    return {{"Value", com::kInvokePropertyGet}, {"Field", 0}, {"Run", com::kInvokeFunction}};
  }
};

TEST_F(TextServices, SetAttributeValueConvertsByKind) {
  Recorder r;
  struct Case {
    com::Variant value;
    com::VarType passedKind;
    std::string passedText;
  };
  const Case cases[] = {
      {com::Variant::Null(), com::VarType::String, ""},
      {true, com::VarType::Integer, "1"},
      {false, com::VarType::Integer, "0"},
      {int32_t{42}, com::VarType::Long, "42"},
      {2.5, com::VarType::Double, "2.5"},
      {"text", com::VarType::String, "text"},
      {uint8_t{7}, com::VarType::Byte, "7"},
      {int64_t{5000000000}, com::VarType::LongLong, "5000000000"},
  };
  for (const auto& c : cases) {
    ctx->SetAttributeValue(r, "P", c.value);
    EXPECT_EQ(r.last.Type(), c.passedKind) << c.passedText;
    EXPECT_EQ(r.last.ToString(), c.passedText);
  }
  auto obj = std::make_shared<Recorder>();
  ctx->SetAttributeValue(r, "P", com::Variant(com::ObjectRef(obj)));
  EXPECT_EQ(r.lastRef, obj);
  EXPECT_EQ(ErrorNumberOf([&] { ctx->SetAttributeValue(r, "P", com::Variant()); }), com::kObjectErrorBase + 20102);
  EXPECT_EQ(ErrorNumberOf([&] { ctx->SetAttributeValue(r, "P", com::ErrorValue{5}); }),
            com::kObjectErrorBase + 20101);
  korm::clsUser user;
  EXPECT_EQ(ErrorNumberOf([&] { ctx->SetAttributeValue(user, "NoSuch", "x"); }), com::kErrNoSuchMember);
}

TEST_F(TextServices, PropertyExistsFiltersByInvokeKind) {
  Recorder r;
  EXPECT_TRUE(ctx->PropertyExists(r, "field"));
  EXPECT_FALSE(ctx->PropertyExists(r, "Value"));
  EXPECT_TRUE(ctx->PropertyExists(r, "VALUE", com::kInvokePropertyGet));
  EXPECT_TRUE(ctx->PropertyExists(r, "run", com::kInvokeFunction | com::kInvokePropertyPut));
  EXPECT_FALSE(ctx->PropertyExists(r, "Missing", 15));
}

TEST_F(TextServices, CookiesLastOccurrenceWins) {
  korm::ClearCookieStore();
  ASSERT_TRUE(ctx->SetCookie("http://h.example/x", "ba", "1"));
  ASSERT_TRUE(ctx->SetCookie("http://h.example/y", "a", "2"));
  EXPECT_EQ(ctx->GetCookie("http://h.example/", "a"), "2");
  EXPECT_EQ(ctx->GetCookie("http://h.example/", ""), "ba=1; a=2");
  EXPECT_EQ(ctx->GetCookie("http://h.example/", "d"), "");
  ctx->SetCookie("https://o.example", "ab", "1");
  ctx->SetCookie("https://o.example", "c", "2");
  EXPECT_EQ(ctx->GetCookie("https://o.example", "b"), "1");  // a longer name ending in b matches too
  EXPECT_EQ(ctx->GetCookie("http://nothing.example", "a"), "");
  ctx->SetCookie("http://big.example", "k", std::string(1100, 'v'));
  EXPECT_EQ(ctx->GetCookie("http://big.example", "k"), "");  // too large for the buffer
}

TEST_F(TextServices, ComputeDate) {
  struct Case {
    const char *value, *day, *month, *year, *expected;
  };
  const Case cases[] = {
      {"2023-01-31", "", "1", "", "2023-02-28"},
      {"2024-01-31", "", "1", "", "2024-02-29"},
      {"2024-02-29", "", "", "1", "2025-02-28"},
      {"2023-01-31", "-1", "1", "", "2023-02-28"},   // back a day first, then a month
      {"2023-03-31", "-1", "-1", "", "2023-02-28"},
      {"2023-01-01 08:30:00", "1", "", "", "2023-01-02 08:30:00"},
      {"2023-01-01", " 2.5 ", "", "", "2023-01-03"},  // half to even
      {"not a date", "", "", "", "not a date"},
      {"", "1", "", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ctx->ComputeDate(c.value, c.day, c.month, c.year), c.expected) << c.value;
  EXPECT_EQ(ErrorNumberOf([&] { ctx->ComputeDate("not a date", "1", "", ""); }), com::kErrTypeMismatch);
  EXPECT_EQ(ErrorNumberOf([&] { ctx->ComputeDate("2023-01-01", "x", "", ""); }), com::kErrTypeMismatch);
}

TEST_F(TextServices, ComputeDateEx) {
  struct Case {
    const char *value, *formula, *expected;
  };
  const Case cases[] = {
      {"2023-05-10", "+y1-m2+d3-5", "2024-03-08"},
      {"2023-05-10", "ignored+7", "2023-05-17"},
      {"no date", "no sign", "no date"},
      {"2023-05-10", "", "2023-05-10"},
  };
  for (const auto& c : cases) EXPECT_EQ(ctx->ComputeDateEx(c.value, c.formula), c.expected) << c.formula;
  try {
    ctx->ComputeDateEx("2023-05-10", "+Y1");
    FAIL();
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.Number(), com::kErrTypeMismatch);
    EXPECT_NE(e.Description().find("Err_FunNameComputeDateEx\r\nErr_MoudleNameclsCommonMainstrValue: 2023-05-10\r\n"
                                   "strFormula: +Y1\r\n"),
              std::string::npos)
        << e.Description();
  }
  EXPECT_EQ(ErrorNumberOf([&] { ctx->ComputeDateEx("2023-05-10", "+1y"); }), com::kErrTypeMismatch);
}

TEST(User, Privileges) {
  korm::clsUser user;
  EXPECT_TRUE(user.HasPrivilage(""));
  EXPECT_FALSE(user.HasPrivilage("CaseInfo.Read"));
  EXPECT_FALSE(user.HasEntityPrivilage("CaseInfo", 2));
  user.PrivilageDic = com::Dictionary::Create();
  user.PrivilageDic->Add("CaseInfo.All", "");
  EXPECT_TRUE(user.HasEntityPrivilage("CaseInfo", 8));
  EXPECT_FALSE(user.HasEntityPrivilage("Site", 2));
  EXPECT_FALSE(user.HasPrivilage("CaseInfo.Read"));
  EXPECT_TRUE(user.HasEntityPrivilage("CaseInfo", 0));  // None tests only the ".All" key
  user.PrivilageDic->RemoveAll();
  user.PrivilageDic->Add("CaseInfo.Read", "");
  EXPECT_TRUE(user.HasEntityPrivilage("CaseInfo", 2));
  EXPECT_FALSE(user.HasEntityPrivilage("CaseInfo", 4));
  EXPECT_FALSE(user.HasEntityPrivilage("CaseInfo", 3));
  EXPECT_FALSE(user.HasEntityPrivilage("CaseInfo", 0));
  user.PrivilageDic->Add("", "");
  EXPECT_TRUE(user.HasEntityPrivilage("X", 0));  // a combination tests the empty key
  korm::clsBatchDeal batch;
  EXPECT_EQ(batch.dic(), batch.dic());
  EXPECT_EQ(batch.dic()->Count(), 0u);
}

}  // namespace
