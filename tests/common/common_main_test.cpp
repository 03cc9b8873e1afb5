#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "common/common_main.h"
#include "common/user.h"
#include "platform/com/class_registry.h"
#include "platform/xml/document.h"
#include "tests/support/temp_dir.h"
#include "tests/support/com_error.h"

namespace {

using testsupport::ErrorNumberOf;

using korm::clsCommonMain;
using testsupport::TempDir;

std::string Config(std::string_view attributes) {
  return "<?xml version=\"1.0\"?><Config " + std::string(attributes) + "><database name=\"Default\"/></Config>";
}

std::shared_ptr<clsCommonMain> NewContext(const TempDir& base, const std::string& app = "App") {
  auto ctx = std::make_shared<clsCommonMain>();
  ctx->Init(base.path(), app, base.path());
  return ctx;
}

TEST(CommonMainConfig, WithoutReadableFileEverythingIsLogged) {
  TempDir base;
  for (const char* content : {"", "<not xml", "<?xml version=\"1.0\"?>"}) {
    if (*content) base.Write("Config/App.xml", content);
    auto ctx = NewContext(base);
    EXPECT_EQ(ctx->g_LogLevel, korm::llAll) << content;
    EXPECT_EQ(ctx->g_SysID, "") << content;
    EXPECT_EQ(ctx->g_CurrentLangCode, "") << content;
    EXPECT_EQ(korm::CurrentContext(), ctx);
  }
}

TEST(CommonMainConfig, RootWithoutAttributesGivesReleaseLevelAndAppName) {
  TempDir base;
  base.Write("Config/App.xml", Config(""));
  auto ctx = NewContext(base);
  EXPECT_EQ(ctx->g_LogLevel, korm::llRelease);
  EXPECT_EQ(ctx->g_SysID, "App");
  EXPECT_EQ(ctx->g_DefaultLangCode, "");
}

TEST(CommonMainConfig, ReadsRootAttributes) {
  TempDir base;
  base.Write("Config/App.xml",
             Config("WebServer=\"http://w\" LogLevel=\"2.5\" LangCode=\"zh-CN:Chinese|en-US:English\" SysID=\"\" "
                    "SysVer=\"3.1\""));
  auto ctx = NewContext(base);
  EXPECT_EQ(ctx->g_strWebServer, "http://w");
  EXPECT_EQ(ctx->g_LogLevel, 2);  // half to even
  EXPECT_EQ(ctx->g_DefaultLangCode, "zh-CN");
  EXPECT_EQ(ctx->g_CurrentLangCode, "zh-CN");
  EXPECT_EQ(ctx->g_SysID, "App");
  EXPECT_EQ(ctx->g_SysVer, "3.1");
  auto& codes = *ctx->g_AllLangCodeDic();
  ASSERT_EQ(codes.Count(), 2u);
  EXPECT_EQ(codes.Find("zh-CN")->ToString(), "Chinese");
  EXPECT_EQ(codes.Find("en-US")->ToString(), "English");
}

TEST(CommonMainConfig, LangCodeParsing) {
  struct Case {
    const char* langCode;
    const char* defaultCode;
    std::vector<std::pair<std::string, std::string>> entries;
  };
  const Case cases[] = {
      {" |zh-CN|en-US:English|zh-CN:Other| ", "zh-CN", {{"zh-CN", "zh-CN"}, {"en-US", "English"}}},
      {"en-US:English:extra", "en-US", {{"en-US", "English"}}},
      {"a :x", "a ", {{"a ", "x"}}},  // a blank before ':' stays in the code
      {" | : ", " | : ", {}},         // nothing left: codes keep the attribute's text
  };
  for (const auto& c : cases) {
    TempDir base;
    base.Write("Config/App.xml", Config(std::string("LangCode=\"") + c.langCode + "\""));
    auto ctx = NewContext(base);
    EXPECT_EQ(ctx->g_DefaultLangCode, c.defaultCode) << c.langCode;
    EXPECT_EQ(ctx->g_CurrentLangCode, c.defaultCode) << c.langCode;
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& e : *ctx->g_AllLangCodeDic()) got.emplace_back(e.key.ToString(), e.item.ToString());
    EXPECT_EQ(got, c.entries) << c.langCode;
  }
}

TEST(CommonMainConfig, BadAttributesFailInitAndLeaveContextUnchanged) {
  TempDir base;
  base.Write("Config/Ok.xml", Config(""));
  auto good = NewContext(base, "Ok");
  struct Case {
    const char* attributes;
    int error;
  };
  for (const Case& c : {Case{"LangCode=\"a||b\"", com::kErrSubscriptOutOfRange},
                        Case{"WebServer=\"kept\" LogLevel=\"high\"", com::kErrTypeMismatch}}) {
    base.Write("Config/Bad.xml", Config(c.attributes));
    auto bad = std::make_shared<clsCommonMain>();
    EXPECT_EQ(ErrorNumberOf([&] { bad->Init(base.path(), "Bad", ""); }), c.error) << c.attributes;
    EXPECT_EQ(korm::CurrentContext(), good);
  }
}

TEST(CommonMainConfig, CipherKeySettingIsUsedOrRefused) {
  const char* saved = std::getenv("KORM_CIPHER_KEY");
  const std::string savedValue = saved ? saved : "";
  struct Case {
    const char* setting;  // nullptr: not set
    const char* key;      // nullptr: refused with error 5
  };
  for (const Case& c : {Case{nullptr, "0123456789ABCDEF"}, Case{"", "0123456789ABCDEF"},
                        Case{"00112233445566aa", "00112233445566aa"}, Case{"0011223344556677X", nullptr},
                        Case{"001122334455667", nullptr}, Case{"00112233445566zz", nullptr},
                        Case{"secret", nullptr}}) {
    if (c.setting) {
      setenv("KORM_CIPHER_KEY", c.setting, 1);
    } else {
      unsetenv("KORM_CIPHER_KEY");
    }
    const std::string label = c.setting ? c.setting : "(unset)";
    if (c.key) {
      EXPECT_EQ(korm::CipherKeyHex(), c.key) << label;
    } else {
      const com::ComError error = testsupport::ErrorOf([] { korm::CipherKeyHex(); });
      EXPECT_EQ(error.Number(), com::kErrInvalidArgument) << label;
      EXPECT_NE(error.Description().find("KORM_CIPHER_KEY"), std::string::npos) << label;
      TempDir base;
      auto context = std::make_shared<clsCommonMain>();
      EXPECT_EQ(ErrorNumberOf([&] { context->Init(base.path(), "App", ""); }), com::kErrInvalidArgument) << label;
    }
  }
  if (saved) {
    setenv("KORM_CIPHER_KEY", savedValue.c_str(), 1);
  } else {
    unsetenv("KORM_CIPHER_KEY");
  }
}

class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base.Write("Config/App.xml", Config("LangCode=\"en:English|de:Deutsch\""));
    base.Write("Resources/Languageen.xml",
               "<L><string id=\"K\" value=\"A|B|C\"/><string id=\"Name\" value=\"The name\"/>"
               "<!-- note --><other id=\"X\" value=\"x\"/><group><string id=\"Deep\" value=\"d\"/></group></L>");
    base.Write("Resources/Languagede.xml", "<L><string id=\"Name\" value=\"Der Name\"/></L>");
    ctx = NewContext(base);
  }
  TempDir base;
  std::shared_ptr<clsCommonMain> ctx;
};

TEST_F(LanguageTest, SubStringSelectsParts) {
  struct Case {
    int sub;
    const char* def;
    const char* expected;
  };
  const Case cases[] = {{1, "", "A"}, {2, "", "B"}, {3, "", "C"}, {4, "dflt", "dflt"}, {0, "", "A|B|C"},
                        {-1, "", "A"}};
  for (const auto& c : cases) EXPECT_EQ(ctx->GetString("K", c.sub, c.def), c.expected) << c.sub;
}

TEST_F(LanguageTest, MissingIdFallsBack) {
  EXPECT_EQ(ctx->GetString("Missing"), "Missing");
  EXPECT_EQ(ctx->GetString("Missing", 2), "");
  EXPECT_EQ(ctx->GetString("Missing", 1, "d"), "d");
  EXPECT_EQ(ctx->GetString("X"), "X");     // not a string element
  EXPECT_EQ(ctx->GetString("Deep"), "Deep");  // nested too deep
  EXPECT_EQ(ErrorNumberOf([&] { ctx->GetString(com::Variant::Null()); }), com::kErrInvalidUseOfNull);
}

TEST_F(LanguageTest, LanguageSwitchAndCache) {
  EXPECT_EQ(ctx->GetString("Name"), "The name");
  ctx->g_CurrentLangCode = "de";
  EXPECT_EQ(ctx->GetString("Name"), "Der Name");
  // Tables are read once per object: later edits are not seen.
  base.Write("Resources/Languageen.xml", "<L><string id=\"Name\" value=\"Changed\"/></L>");
  ctx->g_CurrentLangCode = "en";
  EXPECT_EQ(ctx->GetString("Name"), "The name");
  EXPECT_EQ(NewContext(base)->GetString("Name"), "Changed");
}

TEST_F(LanguageTest, LocalizedStringUsesTheCurrentContext) {
  EXPECT_EQ(ctx->GetLocalizedString("#Name#"), "The name");
  EXPECT_EQ(ctx->GetLocalizedString("Name"), "The name");
  EXPECT_EQ(ctx->GetLocalizedString("##"), "");
  EXPECT_EQ(ctx->GetLocalizedString("#Unknown#"), "Unknown");
  auto other = std::make_shared<clsCommonMain>();
  TempDir otherBase;
  other->Init(otherBase.path(), "App", "");
  EXPECT_EQ(ctx->GetLocalizedString("#Name#"), "Name");  // the newer context has no tables
}

TEST(Language, BrokenFileFailsEveryTimeUntilFixed) {
  TempDir base;
  base.Write("Config/App.xml", Config("LangCode=\"en\""));
  struct Case {
    const char* file;
    int error;
  };
  for (const Case& c : {Case{"<L><string id=\"A\"/></L>", com::kErrObjectNotSet},
                        Case{"<L><string value=\"v\"/></L>", com::kErrObjectNotSet},
                        Case{"<L><string id=\"A\" value=\"1\"/><string id=\"A\" value=\"2\"/></L>", com::kErrKeyExists}}) {
    base.Write("Resources/Languageen.xml", c.file);
    auto ctx = NewContext(base);
    EXPECT_EQ(ErrorNumberOf([&] { ctx->GetString("A"); }), c.error) << c.file;
    EXPECT_EQ(ErrorNumberOf([&] { ctx->GetString("A"); }), c.error) << c.file;
    base.Write("Resources/Languageen.xml", "<L><string id=\"A\" value=\"fixed\"/></L>");
    EXPECT_EQ(ctx->GetString("A"), "fixed");
  }
}

TEST(Language, ShippedFilesHaveTheSameKeys) {
  auto keysOf = [](const std::string& code) {
    xml::Document doc;
    EXPECT_TRUE(doc.Load(std::string(KORM_RESOURCE_DIR) + "/Resources/Language" + code + ".xml")) << code;
    std::set<std::string> keys;
    for (const auto& node : doc.SelectNodes("/*/string")) keys.insert(node.GetAttribute("id").value_or(""));
    return keys;
  };
  const auto english = keysOf("en-US");
  EXPECT_TRUE(english.count("Err_MoudleName"));
  EXPECT_EQ(keysOf("zh-CN"), english);
  // Every text loads through the context without error.
  auto ctx = std::make_shared<clsCommonMain>();
  ctx->Init(KORM_RESOURCE_DIR, "NoSuchApp", "");
  for (const char* code : {"en-US", "zh-CN"}) {
    ctx->g_CurrentLangCode = code;
    EXPECT_NE(ctx->GetString("Sys_Name"), "Sys_Name") << code;
  }
}

TEST(CommonClasses, AreCreatableByProgId) {
  korm::RegisterCommonClasses();
  for (const char* progId : {"KormCommon.clsCommonMain", "KormCommon.clsUser", "KormCommon.clsOrganization",
                             "KormCommon.clsBatchDeal", "KormCommon.clsBlowfish", "KormCommon.clsFileSystem",
                             "KormCommon.cStringBuilder"}) {
    auto obj = com::CreateObject(progId);
    ASSERT_TRUE(obj) << progId;
    EXPECT_EQ("KormCommon." + obj->TypeName(), progId);
  }
}

}  // namespace
