// The CNIPR list walks over fixture result pages: the plain result page
// over two pages with its stored search bodies, the navigation page whose
// list lies in its frame, the paced next-page click of each walker, the
// pages the walkers leave alone, and a page the browser stops letting the
// walker read.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/adapters/cnipr_world.h"

namespace {

using namespace brivo;

constexpr const char* kResultPath = "/search!doOverviewSearch.action";
constexpr const char* kNavPath = "/pages!nav.action?type=ipc";
const std::string kByNumber = "&strWhere=%E7%94%B3%E8%AF%B7%E5%8F%B7%3D%28";
const std::string kFormQuery =
    "start=1&recordCursor=0&limit=10&option=2&iHitPointType=115&strSortMethod=RELEVANCE"
    "&strSources=FMZL%2CSYXX%2CWGZL&strSynonymous=&yuyijs=&filterChannel=";
const std::string kFixedQuery =
    "start=1&recordCursor=0&limit=1&option=2&iHitPointType=&strSortMethod=RELEVANCE"
    "&strSources=FMZL%2CSYXX%2CWGZL&strSynonymous=&yuyijs=&filterChannel=";

constexpr const char* kColumns =
    "AppNO, URL, CaseTypeID, CountryCode, AppDate, COALESCE(Applicant, ''), COALESCE(Name, '')";

class CniprWalkTest : public adaptertest::CniprWorld {
 protected:
  void SetUp() override {
    CniprWorld::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    UseSite(5);
    ThreadAdapterState().g_Site->SetPageInterval("3000");
    adapter = adaptertest::CreateAdapter(adaptertest::kCniprClass);
    ASSERT_TRUE(adapter && adapter->HasListWalker());
  }
  void Walk(int32_t workType = wtGetIPList | wtAutoNextIPList | wtDownBasicInf) {
    ThreadAdapterState().g_lngWorkType = workType;
    adapter->DoWork();
  }
  // The navigation page with the frame's page attached; clicks in the frame are recorded.
  void ShowNavigation(const std::string& framePage) {
    ShowPage(Page("nav.html"), kNavPath);
    html::Document frame;
    frame.Write(Page(framePage), site.Url("/search!doNavSearch.action"));
    frame.SetClickHandler([this](const html::Node& a) { frameClicks.push_back(a.GetAttribute("href").value_or("")); });
    html::Document top = browser->Document();
    top.AttachFrameDocument(*top.GetElementById("navPage"), frame);
  }

  std::shared_ptr<adapters::SiteServerBase> adapter;
  std::vector<std::string> frameClicks;
};

TEST_P(CniprWalkTest, ResultPageOverTwoPages) {
  Serve("GET", "/results_2.html", "results_2.html");
  ShowPage(Page("results_1.html"), kResultPath);
  auto start = clock.Now();
  Walk();
  ASSERT_EQ(browser->Clicks().size(), 1u);
  EXPECT_NE(browser->Clicks()[0].find("results_2.html"), std::string::npos) << browser->Clicks()[0];
  EXPECT_EQ(clock.Now() - start, std::chrono::milliseconds(3000));  // the whole interval before the first click
  ASSERT_EQ(controller->reports.size(), 1u);
  EXPECT_EQ(controller->reports[0].ret, wtGetIPList);
  EXPECT_EQ(adaptertest::CountOf(controller->reports[0].id, ";"), 2u);  // three cases; the row without a number is passed over

  // The click showed the last page: its row without a title is stored all
  // the same, and there is nothing to click.
  Walk();
  EXPECT_EQ(browser->Clicks().size(), 1u);
  ASSERT_EQ(controller->reports.size(), 2u);
  EXPECT_EQ(controller->reports[1].ret, 0);

  EXPECT_EQ(Count("SiteID = '5'"), "4");
  EXPECT_EQ(Stored("CN201010123456.7", kColumns),
            "CN201010123456.7|" + kFormQuery + kByNumber + "CN201010123456.7%29|2|CN|2010-03-15|北京阳光能源科技有限公司|一种太阳能热水器");
  EXPECT_EQ(Stored("cn200920234567.8", kColumns),
            "cn200920234567.8|" + kFormQuery + kByNumber + "CN200920234567.8%29|99|CN|2009-08-20||热水器的水箱");
  EXPECT_EQ(Stored("us7654321", kColumns),
            "us7654321|" + kFormQuery + kByNumber + "US7654321%29|99|US|2008-01-02|Sun Heat Corp.|Water heater");
  EXPECT_EQ(Stored("CN201120345678.9", kColumns),
            "CN201120345678.9|start=1&recordCursor=0&strSources=FMZL%2CSYXX%2CWGZL" + kByNumber +
                "CN201120345678.9%29|3|CN|2011-02-03|上海热能有限公司|");
}

TEST_P(CniprWalkTest, NavigationPageInItsFrame) {
  ShowNavigation("nav_frame.html");
  auto start = clock.Now();
  Walk();
  EXPECT_EQ(frameClicks, std::vector<std::string>{"search!doNavSearch.action?start=11"});  // the first ">" only
  EXPECT_EQ(clock.Now() - start, std::chrono::milliseconds(3000));
  EXPECT_EQ(Stored("CN201210456789.0", kColumns),
            "CN201210456789.0|" + kFixedQuery + kByNumber + "CN201210456789.0%29|2|CN|2012-04-05|广州集热科技有限公司|一种太阳能集热器");
  EXPECT_EQ(Stored("cn201220567890.1", kColumns),
            "cn201220567890.1|" + kFixedQuery + kByNumber + "CN201220567890.1%29|99|cn|2012-05-06|深圳光热有限公司|集热板");

  // The frame's second page: stored, nothing more to click.
  clock.Advance(std::chrono::milliseconds(1200));
  ShowNavigation("nav_frame_2.html");
  Walk();
  EXPECT_EQ(frameClicks.size(), 1u);
  EXPECT_EQ(Count("SiteID = '5'"), "4");
  ASSERT_EQ(controller->reports.size(), 2u);
  EXPECT_EQ(controller->reports[1].ret, wtGetIPList);
}

TEST_P(CniprWalkTest, EachWalkerPacesItsOwnClicks) {
  Serve("GET", "/results_2.html", "results_1.html");
  ShowPage(Page("results_1.html"), kResultPath);
  Walk();
  clock.Advance(std::chrono::milliseconds(1200));
  ShowNavigation("nav_frame.html");
  auto start = clock.Now();
  Walk();  // the navigation walker has not clicked yet: the whole interval
  EXPECT_EQ(clock.Now() - start, std::chrono::milliseconds(3000));
  clock.Advance(std::chrono::milliseconds(1200));
  ShowPage(Page("results_1.html"), kResultPath);
  start = clock.Now();
  Walk();  // 4200 ms since the result walker's click: no wait
  EXPECT_EQ(clock.Now() - start, std::chrono::milliseconds(0));
  EXPECT_EQ(browser->Clicks().size(), 2u);
}

TEST_P(CniprWalkTest, PagesTheWalkersLeaveAlone) {
  struct Row {
    const char* name;
    std::string page;
    std::string path;
  };
  std::string noForm = Page("results_1.html");
  noForm.replace(noForm.find("id=\"detailSearch\" name=\"detailSearch\""), 37, "id=\"otherSearch\"");
  const Row rows[] = {
      {"result page without its form", noForm, kResultPath},
      {"navigation address in other letter case: the result walker", Page("nav.html"), "/PAGES!NAV.ACTION"},
      {"navigation page without its frame", Page("results_2.html"), kNavPath},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ShowPage(row.page, row.path);
    Walk();
    EXPECT_EQ(Count("1 = 1"), "0");
    EXPECT_TRUE(controller->reports.empty());
    EXPECT_TRUE(browser->Clicks().empty());
  }
  EXPECT_EQ(adaptertest::CountOf(EngineLog(), "searchForm Is Nothing;SiteID:5;QueryID:"), 3u);
  EXPECT_EQ(adaptertest::CountOf(EngineLog(), "GetIPList_NavList"), 2u);  // the failed frame lookup and the line
}

TEST_P(CniprWalkTest, PageNoLongerReadable) {
  ShowPage(Page("results_1.html"), kResultPath);
  // The form, the form query, then the first row in its number and seven columns' reads.
  browser->AllowReads(2 + 1 + 1 + 4);
  Walk();
  EXPECT_TRUE(browser->Clicks().empty());
  ASSERT_EQ(controller->reports.size(), 1u);  // what was collected goes out
  EXPECT_EQ(controller->reports[0].ret, wtFailedGetList);
  EXPECT_EQ(controller->reports[0].id, Stored("CN201010123456.7", "ID"));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, CniprWalkTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
