#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/mod_common.h"
#include "platform/xml/document.h"
#include "tests/engine_io/runtime_fixture.h"

namespace {

class SessionRuntimeTest : public runtimetest::RuntimeTest {};

TEST_F(SessionRuntimeTest, TimeoutSettings) {
  struct Case {
    std::string setting;
    std::vector<int32_t> expected;
  };
  const std::vector<Case> cases = {
      {"", {0, 120000, 120000, 120000}},
      {" 5000, 6000 ", {0, 120000, 120000, 120000}},
      {"0,30000,x,60000", {0, 30000, 120000, 60000}},
      {"5000,5000,5000,5000", {5000, 5000, 5000, 5000}},
      {"1, 2 ,3,4,5", {1, 2, 3, 4}},
      {"1,2,3", {0, 120000, 120000, 120000}},
      // Only what the runtime reads as a number that fits a Long.
      {"nan,inf,0x10,1e12", {0, 120000, 120000, 120000}},
      {"1e3,2500.4,-inf,99999999999", {1000, 2500, 120000, 120000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    auto& s = state();
    s.g_lngSite = 3;
    s.g_SiteProxyDic = com::Dictionary::Create();
    s.g_Site = std::make_shared<brivo::Site>();
    s.g_Site->SetTimeoutSetting(c.setting);
    brivo::modCommon::ApplySiteSettings(s);
    EXPECT_EQ((std::vector<int32_t>{s.g_lngResolveTimeout, s.g_lngConnectTimeout, s.g_lngSendTimeout,
                                    s.g_lngReceiveTimeout}),
              c.expected);
  }
}

TEST_F(SessionRuntimeTest, SiteProxyListOnlyWhenTheSiteAsksForIt) {
  auto& s = state();
  s.g_lngSite = 3;
  s.g_SiteProxyDic = com::Dictionary::Create();
  s.g_Site = std::make_shared<brivo::Site>();
  s.g_Site->SetProxy(" 10.0.0.1:80\r\n");
  brivo::modCommon::ApplySiteSettings(s);
  EXPECT_EQ(s.g_SiteProxyDic->Count(), 0u);
  s.g_Site->SetNoUseGlobalProxy("1");
  brivo::modCommon::ApplySiteSettings(s);
  ASSERT_EQ(s.g_SiteProxyDic->Count(), 1u);
  const auto first = s.g_SiteProxyDic->Item(com::Variant(3)).ToObject();
  brivo::modCommon::ApplySiteSettings(s);
  EXPECT_EQ(s.g_SiteProxyDic->Item(com::Variant(3)).ToObject(), first) << "the rotation goes on";
}

TEST_F(SessionRuntimeTest, SetProxyEndsTheLoginOnlyOnAChange) {
  auto& s = state();
  s.g_strProxyIP = "10.0.0.1";
  s.g_strProxyPort = "80";
  s.g_bLogin = true;
  brivo::modCommon::SetProxy("10.0.0.1", "80");
  EXPECT_TRUE(s.g_bLogin);
  brivo::modCommon::SetProxy("10.0.0.1", "8080");
  EXPECT_FALSE(s.g_bLogin);
  EXPECT_EQ(s.g_strProxyPort, "8080");
}

TEST_F(SessionRuntimeTest, TextsFollowTheLanguage) {
  auto& s = state();
  s.g_Common = korm::CreateCommonMain(KORM_RESOURCE_DIR, "NoSuchApp", "");
  s.g_Common->g_CurrentLangCode = "en-US";
  brivo::modCommon::LoadTexts();
  EXPECT_EQ(s.WN_DownDoc, "Download full document");
  const std::string english = s.Err_LoginServer;
  brivo::modCommon::ChangeLanguage("zh-CN");
  EXPECT_EQ(s.WN_DownDoc, "下载全文");
  EXPECT_NE(s.Err_LoginServer, english);
  s.WN_DownDoc = "changed";
  brivo::modCommon::ChangeLanguage("zh-CN");
  EXPECT_EQ(s.WN_DownDoc, "changed") << "the same language reloads nothing";
}

TEST_F(SessionRuntimeTest, EveryEngineKeyIsInBothLanguageFiles) {
  const std::vector<std::string> keys = {
#define BRIVO_KEY_NAME(key) #key,
      BRIVO_ENGINE_TEXT_KEYS(BRIVO_KEY_NAME)
#undef BRIVO_KEY_NAME
  };
  EXPECT_EQ(keys.size(), 35u);
  for (const char* code : {"en-US", "zh-CN"}) {
    xml::Document doc;
    ASSERT_TRUE(doc.Load(std::string(KORM_RESOURCE_DIR) + "/Resources/Language" + code + ".xml")) << code;
    for (const auto& key : keys) {
      EXPECT_EQ(doc.SelectNodes("//string[@id='" + key + "']").size(), 1u) << code << " " << key;
    }
  }
}

TEST_F(SessionRuntimeTest, InitDoWorkClearsTheCaseAndKeepsALoadedSite) {
  auto& s = state();
  s.g_lngSite = 3;
  s.g_ret = 16;
  s.g_lngTimerID = 7;
  s.g_bOtherSiteDone = false;
  auto site = std::make_shared<brivo::Site>();
  s.g_Site = site;
  brivo::modCommon::InitDoWork();
  EXPECT_EQ(s.g_ret, 0);
  EXPECT_EQ(s.g_lngTimerID, 0);
  EXPECT_TRUE(s.g_bOtherSiteDone);
  EXPECT_EQ(s.g_Site, site);
}

}  // namespace
