// SooPAT's result list over its fixture pages: the headings stored through
// the duplicate rule over two pages, the pager's next link clicked after the
// page interval, a row that is not stored failing the page, the page
// without a list, and a page the browser no longer lets the walker read.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/adapters/site_rows.h"

namespace {

using namespace brivo;

std::string Page(const std::string& name) { return adaptertest::SiteFixture("soopat", name); }

class SoopatWalkTest : public adaptertest::WalkWorld {
 protected:
  void SetUp() override {
    WalkWorld::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    UseSite(251);
    adapter = adaptertest::CreateAdapter("clsSooPATServer");
    ASSERT_TRUE(adapter && adapter->HasListWalker());
  }
  void Walk(int32_t workType) {
    ThreadAdapterState().g_lngWorkType = workType;
    adapter->DoWork();
  }

  std::shared_ptr<adapters::SiteServerBase> adapter;
};

TEST_P(SoopatWalkTest, ResultPagesOverTheirPager) {
  const int32_t work = wtGetIPList | wtAutoNextIPList | wtDownBasicInf;
  ThreadAdapterState().g_Site->SetPageInterval("2000");
  ShowPage(Page("results_1.html"), "/Home/Result?SearchWord=test");
  const auto start = clock.Now();
  Walk(work);
  ASSERT_EQ(browser->Clicks().size(), 1u);
  EXPECT_NE(browser->Clicks()[0].find("下一页"), std::string::npos) << browser->Clicks()[0];
  EXPECT_EQ(clock.Now() - start, std::chrono::milliseconds(2000));

  ShowPage(Page("results_2.html"), "/Home/Result?SearchWord=test&PageIndex=2");
  Walk(work);
  ASSERT_EQ(browser->Clicks().size(), 2u);  // the link of class "next", from the last
  EXPECT_NE(browser->Clicks()[1].find("PageIndex=3"), std::string::npos) << browser->Clicks()[1];

  EXPECT_EQ(Stored("CN201010123456.7", "AppNO, Name, URL, CountryCode, DownloadStatusID"),
            "201010123456.7|一种测试装置|Patent/201010123456|CN|0");
  EXPECT_EQ(Stored("CN201010123456.7", "CaseTypeID"), std::to_string(clsBllMain::GetCNIPType("201010123456.7")));
  // A title with "-" is cut at its first one.
  EXPECT_EQ(Stored("一种-带横线的标题-CN201020123456.8", "COUNT(*)"), "0");
  EXPECT_EQ(Query("SELECT Name || '|' || AppNO FROM CaseInfo WHERE AppNO LIKE '带横线%'"),
            "一种|带横线的标题-CN201020123456.8");
  EXPECT_EQ(Stored("US6000000", "AppNO, CaseTypeID, CountryCode"), "US6000000|99|US");
  EXPECT_EQ(Count("SiteID = '251'"), "4");  // the heading without "-" is passed over
  ASSERT_EQ(controller->reports.size(), 2u);
  EXPECT_EQ(controller->reports[0].ret, wtGetIPList);
}

TEST_P(SoopatWalkTest, RowNotStoredFailsThePage) {
  std::string page = Page("results_2.html");
  page.replace(page.find("</div>"), 0,
               "<h2 class=\"PatentTypeBlock\"><a href=\"/Patent/empty\">没有号码-</a></h2>\n");
  ShowPage(page);
  Walk(wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_TRUE(browser->Clicks().empty());
  ASSERT_EQ(controller->reports.size(), 1u);
  EXPECT_EQ(controller->reports[0].ret, wtFailedGetList);
  EXPECT_EQ(controller->reports[0].id, Stored("CN201130123456.X", "ID"));
  EXPECT_EQ(adaptertest::CountOf(EngineLog(), " clsSooPATServer:Save List Item Failed, strTemp: \r\n"), 1u);
}

TEST_P(SoopatWalkTest, PageWithoutTheList) {
  ShowPage(Page("detail.html"));
  Walk(wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_EQ(adaptertest::CountOf(EngineLog(), "Table Is Nothing;SiteID:251;QueryID:"), 1u);
  EXPECT_TRUE(controller->reports.empty());
  EXPECT_TRUE(browser->Clicks().empty());
}

TEST_P(SoopatWalkTest, PageNoLongerReadable) {
  ShowPage(Page("results_1.html"));
  // The list, then the first row in five reads.
  browser->AllowReads(1 + 5);
  Walk(wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_TRUE(browser->Clicks().empty());
  ASSERT_EQ(controller->reports.size(), 1u);
  EXPECT_EQ(controller->reports[0].ret, wtFailedGetList);
  EXPECT_EQ(controller->reports[0].id, Stored("CN201010123456.7", "ID"));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, SoopatWalkTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
