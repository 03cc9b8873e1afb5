// A case's detail address or form query from its numbers, and the servers
// those addresses are built on.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "bll/bll_main.h"
#include "bll/bll_state.h"
#include "bll/setting_source.h"
#include "platform/regex/regexp.h"
#include "platform/com/error.h"
#include "tests/bll/bll_fixture.h"
#include "tests/support/com_error.h"

namespace {

using brivo::clsBllMain;

class MapSettings : public brivo::ISettingSource {
 public:
  explicit MapSettings(std::map<std::string, std::string> values) : values_(std::move(values)) {}
  std::string Get(const std::string& key) override {
    const auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
  }

 private:
  std::map<std::string, std::string> values_;
};

struct UrlCase {
  std::string label;
  std::map<std::string, std::string> columns;
  std::string siteArgument;
  std::string expected;
};

brivo::CaseInfo Case(const std::map<std::string, std::string>& columns) {
  brivo::CaseInfo model;
  for (const auto& [name, value] : columns) model.SetProperty(name, com::Variant(value));
  return model;
}

const std::string kUsPatFt =
    "/netacgi/nph-Parser?Sect1=PTO1&Sect2=HITOFF&d=PALL&p=1&u=%2Fnetahtml%2FPTO%2Fsrchnum.htm&r=1&f=G&l=50"
    "&s1=D012,345.PN.&OS=PN/D012,345&RS=PN/D012,345";
const std::string kUsAppFt =
    "/netacgi/nph-Parser?Sect1=PTO1&Sect2=HITOFF&d=PG01&p=1&u=%2Fnetahtml%2FPTO%2Fsrchnum.html&r=1&f=G&l=50"
    "&s1=%2220050012345%22.PGNR.&OS=DN/20050012345&RS=DN/20050012345";

class GetIPUrlTest : public ::testing::TestWithParam<UrlCase> {
 protected:
  void TearDown() override { brivo::ThreadBllState() = brivo::BllState{}; }
};

TEST_P(GetIPUrlTest, BuildsTheAddressOfTheSite) {
  // The servers are settings; here they point at the loopback address.
  brivo::SetSettingSource(std::make_shared<MapSettings>(std::map<std::string, std::string>{
      {"SIPOSearchServer", "http://127.0.0.1:8080"},
      {"USPatFTServer", "http://127.0.0.1:1"},
      {"USAppFTServer", "http://127.0.0.1:2"},
      {"AUPOServer", "http://127.0.0.1:3"}}));
  brivo::CaseInfo model = Case(GetParam().columns);
  EXPECT_EQ(clsBllMain::GetIPUrl(model, GetParam().siteArgument), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sites, GetIPUrlTest,
    ::testing::Values(
        UrlCase{"UrlWins", {{"SiteID", "1"}, {"URL", "http://x/y"}, {"AppNO", "200410012345.6"}}, "", "http://x/y"},
        UrlCase{"SipoInvention", {{"SiteID", "1"}, {"AppNO", "200410012345.6"}}, "",
                "http://127.0.0.1:8080/sipo/zljs/hyjs-yx-new.jsp?recid=CN200410012345.6&leixin=fmzl"},
        UrlCase{"SipoUtility", {{"SiteID", "1"}, {"AppNO", "cn200420012345.x"}}, "",
                "http://127.0.0.1:8080/sipo/zljs/hyjs-yx-new.jsp?recid=CN200420012345.X&leixin=syxx"},
        UrlCase{"SipoDesign", {{"SiteID", "1"}, {"AppNO", "200430012345.6"}}, "",
                "http://127.0.0.1:8080/sipo/zljs/hyjs-browsewg.jsp?recid=CN200430012345.6&leixin=wgzl"},
        UrlCase{"SipoOther", {{"SiteID", "1"}, {"AppNO", "200450012345.6"}}, "",
                "http://127.0.0.1:8080/sipo/zljs/hyjs-yx-new.jsp?recid=CN200450012345.6"},
        UrlCase{"ChineseCaseWithoutSite", {{"CountryCode", "CN"}, {"AppNO", "200410012345.6"}}, " 1 ",
                "http://127.0.0.1:8080/sipo/zljs/hyjs-yx-new.jsp?recid=CN200410012345.6&leixin=fmzl"},
        UrlCase{"SiteZeroChinese", {{"SiteID", "0"}, {"CountryCode", "CN"}, {"AppNO", "1"}}, "251", "Patent/1"},
        UrlCase{"Cnipr", {{"SiteID", "5"}, {"AppNO", "200410012345.6"}}, "",
                "start=1&recordCursor=0&limit=1&option=2&iHitPointType=&strSortMethod=RELEVANCE&strSources="
                "FMZL%2CSYXX%2CWGZL&strSynonymous=&yuyijs=&filterChannel=&strWhere=%E7%94%B3%E8%AF%B7%E5%8F%B7%3D%28"
                "CN200410012345.6%29"},
        UrlCase{"UsAppFt", {{"SiteID", "31"}, {"PubNO", "20050012345"}}, "", "http://127.0.0.1:2" + kUsAppFt},
        UrlCase{"UsPatFt", {{"SiteID", "30"}, {"RegNO", "D12345"}}, "", "http://127.0.0.1:1" + kUsPatFt},
        // Numbers as earlier bases stored them are sent as the site takes them.
        UrlCase{"UsPatFtWithKindCode", {{"SiteID", "30"}, {"RegNO", "US7654321 B2"}}, "",
                "http://127.0.0.1:1/netacgi/nph-Parser?Sect1=PTO1&Sect2=HITOFF&d=PALL&p=1&u=%2Fnetahtml%2FPTO%2F"
                "srchnum.htm&r=1&f=G&l=50&s1=7654321.PN.&OS=PN/7654321&RS=PN/7654321"},
        UrlCase{"UsPatFtWithZeroBefore",
                {{"SiteID", "30"}, {"RegNO", "\uff10\uff17\uff16\uff15\uff14\uff13\uff12\uff11"}},
                "",
                "http://127.0.0.1:1/netacgi/nph-Parser?Sect1=PTO1&Sect2=HITOFF&d=PALL&p=1&u=%2Fnetahtml%2FPTO%2F"
                "srchnum.htm&r=1&f=G&l=50&s1=7654321.PN.&OS=PN/7654321&RS=PN/7654321"},
        UrlCase{"UsPatFtInItsOwnForm", {{"SiteID", "30"}, {"RegNO", "D012,345"}}, "", "http://127.0.0.1:1" + kUsPatFt},
        UrlCase{"UsAppFtWithSlashAndKindCode", {{"SiteID", "31"}, {"PubNO", "US 2005/0012345 A1"}}, "",
                "http://127.0.0.1:2" + kUsAppFt},
        UrlCase{"AupoWithPrefixAndKindCode", {{"SiteID", "80"}, {"AppNO", "AU 2004901234 A1"}}, "",
                "http://127.0.0.1:3/ols/auspat/applicationDetails.do?applicationNo=2004901234"},
        UrlCase{"UsPatFtWithoutRegNO", {{"SiteID", "30"}, {"PubNO", "1"}}, "", ""},
        UrlCase{"Aupo", {{"SiteID", "80"}, {"AppNO", "2004901234"}}, "",
                "http://127.0.0.1:3/ols/auspat/applicationDetails.do?applicationNo=2004901234"},
        UrlCase{"Krpo", {{"SiteID", "70"}, {"AppNO", "1020040012345"}}, "",
                "sortField=Score&sortState=Desc&FROM=&BOOKMARK=&REBOOKMARK=&expression=AN%3D%5B1020040012345%5D"
                "&applno=1020040012345&index=0&start=biblio&pub_reg=&numPerPage=30&cntry=&searchInTrans=N"
                "&next=biblioLeft"},
        UrlCase{"SooPat", {{"SiteID", "251"}, {"AppNO", "cn200410012345.x"}}, "", "Patent/200410012345"},
        UrlCase{"KrpoAsPrinted", {{"SiteID", "70"}, {"AppNO", "KR 10-2004-0012345"}}, "",
                "sortField=Score&sortState=Desc&FROM=&BOOKMARK=&REBOOKMARK=&expression=AN%3D%5B1020040012345%5D"
                "&applno=1020040012345&index=0&start=biblio&pub_reg=&numPerPage=30&cntry=&searchInTrans=N"
                "&next=biblioLeft"},
        UrlCase{"SipoCertificate", {{"SiteID", "1"}, {"AppNO", "ZL 2004 1 0012345.6"}}, "",
                "http://127.0.0.1:8080/sipo/zljs/hyjs-yx-new.jsp?recid=CN200410012345.6&leixin=fmzl"},
        UrlCase{"SooPatGrouped", {{"SiteID", "251"}, {"AppNO", "2004 1 0012345.X"}}, "", "Patent/200410012345"},
        UrlCase{"SiteWithoutRule", {{"SiteID", "10"}, {"AppNO", "EP1"}}, "", ""}),
    [](const auto& info) { return info.param.label; });

TEST(GetIPUrlDefaultsTest, RealServersWithoutSettings) {
  brivo::ThreadBllState() = brivo::BllState{};
  brivo::CaseInfo sipo = Case({{"SiteID", "1"}, {"AppNO", "200410012345.6"}});
  EXPECT_EQ(clsBllMain::GetIPUrl(sipo, ""),
            "http://211.157.104.87:8080/sipo/zljs/hyjs-yx-new.jsp?recid=CN200410012345.6&leixin=fmzl");
  brivo::CaseInfo aupo = Case({{"SiteID", "80"}, {"AppNO", "1"}});
  EXPECT_EQ(clsBllMain::GetIPUrl(aupo, ""),
            "http://pericles.ipaustralia.gov.au/ols/auspat/applicationDetails.do?applicationNo=1");
  brivo::CaseInfo us = Case({{"SiteID", "30"}, {"RegNO", "D12345"}});
  EXPECT_EQ(clsBllMain::GetIPUrl(us, ""), "http://patft.uspto.gov" + kUsPatFt);
  EXPECT_EQ(us.RegNO(), "D12345") << "the case keeps its number";
  brivo::CaseInfo app = Case({{"SiteID", "31"}, {"PubNO", "20050012345"}});
  EXPECT_EQ(clsBllMain::GetIPUrl(app, ""), "http://appft1.uspto.gov" + kUsAppFt);
}

TEST(GetIPUrlDefaultsTest, SiteThatIsNoNumberFails) {
  brivo::CaseInfo model = Case({{"SiteID", "x"}, {"URL", "http://h/"}});
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { clsBllMain::GetIPUrl(model, ""); }), com::kErrTypeMismatch);
  brivo::CaseInfo noSite = Case({{"CountryCode", "CN"}, {"AppNO", "1"}});
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { clsBllMain::GetIPUrl(noSite, ""); }), com::kErrTypeMismatch);
  brivo::CaseInfo foreign = Case({{"CountryCode", "US"}, {"AppNO", "1"}});
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { clsBllMain::GetIPUrl(foreign, "1"); }), com::kErrTypeMismatch);
}

using CorrectIPUrlTest = blltest::BllContextTest;

TEST_F(CorrectIPUrlTest, DropsTheTitleParameterOnTheChineseOfficeSite) {
  EXPECT_EQ(clsBllMain::CorrectIPUrl("http://h/p.jsp?recid=1&TITLE=abc&leixin=fmzl", 1),
            "http://h/p.jsp?recid=1&leixin=fmzl");
  EXPECT_EQ(clsBllMain::CorrectIPUrl("http://h/p.jsp?recid=1&title=abc", 1), "http://h/p.jsp?recid=1");
  EXPECT_EQ(clsBllMain::CorrectIPUrl("http://h/p.jsp?recid=1&title=abc", 2), "http://h/p.jsp?recid=1&title=abc");
  EXPECT_EQ(clsBllMain::CorrectIPUrl("http://h/p.jsp?title=abc", 1), "http://h/p.jsp?title=abc");
  EXPECT_FALSE(context->g_re()->IgnoreCase()) << "the shared pattern respects case again";
}

TEST(CorrectIPUrlWithoutInitTest, FailsWithObjectNotSet) {
  brivo::ThreadBllState() = brivo::BllState{};
  EXPECT_EQ(testsupport::ErrorNumberOf([] { clsBllMain::CorrectIPUrl("http://h/?a=1&title=x", 1); }),
            com::kErrObjectNotSet);
}

}  // namespace
