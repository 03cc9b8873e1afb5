// The CPRS result-list walk over the site's result pages: hits stored by
// their application numbers through the duplicate rule, the case link's
// query string, the paced click on "下一页", a failed row, a page without
// the list, and a page that can no longer be read.

#include <gtest/gtest.h>

#include <string>

#include "tests/adapters/site_rows.h"

namespace {

using namespace brivo;

class CprsWalkTest : public adaptertest::WalkWorld {
 protected:
  void Walk(int32_t workType) { WalkWith("clsCPRSServer", workType); }
  void Show(const std::string& file) {
    ShowPage(adaptertest::SiteFixture("cprs", file), "/Search/CN/cnResult.aspx?page=1");
  }
  static constexpr int32_t kAutoNext = wtGetIPList | wtAutoNextIPList | wtDownBasicInf;
};

TEST_P(CprsWalkTest, TwoResultPages) {
  site.On({.path = "/Search/CN/cnResult.aspx", .query = "page=2"},
          testsupport::Reply::Ok(adaptertest::SiteFixture("cprs", "results_2.html")));
  ThreadAdapterState().g_Site->SetPageInterval("2000");
  Show("results_1.html");
  const uint32_t before = clock.TickCount();
  Walk(kAutoNext);

  ASSERT_EQ(browser->Clicks().size(), 1u);
  EXPECT_GE(clock.TickCount() - before, 2000u);
  EXPECT_EQ(Stored("CN200810012345", "AppNO, AppDate, URL, CaseTypeID, CountryCode"),
            "200810012345|2008-03-12|?id=200810012345&idk=CN200810012345X1&t=c|2|CN");
  EXPECT_EQ(Stored("CN200920054321", "AppNO, CaseTypeID, CountryCode"), "CN200920054321|3|CN");
  EXPECT_EQ(Stored("US12345678", "AppNO, AppDate, CaseTypeID, CountryCode"), "US12345678|2009-02-01|99|US");
  // A row without a case link is stored without a URL.
  EXPECT_EQ(Stored("CN201010111111", "AppNO, URL, CaseTypeID"), "201010111111|NULL|2");
  EXPECT_EQ(Count("SiteID = '7'"), "4");  // the row without a number is passed over
  ASSERT_EQ(controller->reports.size(), 1u);
  EXPECT_EQ(controller->reports[0].ret, 1);  // the trapped link error of an earlier row does not reach it
  EXPECT_EQ(adaptertest::CountOf(controller->reports[0].id, ";"), 3u);

  // The next page: its first hit is stored already (no skip asked), so the
  // row fails, the second is stored, and no click follows.
  Walk(kAutoNext);
  ASSERT_EQ(browser->Clicks().size(), 1u);
  EXPECT_EQ(Stored("CN200830012345", "AppNO, CaseTypeID, URL"),
            "200830012345|4|?id=200830012345&idk=CN200830012345Y1&t=c");
  ASSERT_EQ(controller->reports.size(), 2u);
  EXPECT_EQ(controller->reports[1].ret, wtFailedGetList);
  EXPECT_EQ(controller->reports[1].id.find(';'), std::string::npos);
  const std::string log = EngineLog();
  EXPECT_EQ(adaptertest::CountOf(log, " clsCPRSServer:Save List Item Failed, strTemp: 200810012345"), 1u) << log;
  EXPECT_NE(log.find("GetIPList_ResultList"), std::string::npos);  // the missing link, trapped
}

TEST_P(CprsWalkTest, LastPage) {
  Show("results_2.html");
  Walk(kAutoNext);  // "下一页" as plain text
  EXPECT_TRUE(browser->Clicks().empty());
  ASSERT_EQ(controller->reports.size(), 1u);
  EXPECT_EQ(controller->reports[0].ret, 1);
}

TEST_P(CprsWalkTest, PagesWithoutAList) {
  for (const char* page : {"results_table.html", "detail.html"}) {
    SCOPED_TRACE(page);
    controller->reports.clear();
    Show(page);
    Walk(kAutoNext);
    EXPECT_TRUE(controller->reports.empty());
    EXPECT_TRUE(browser->Clicks().empty());
    EXPECT_EQ(ThreadAdapterState().g_ret, wtFailedGetList);
  }
  EXPECT_EQ(adaptertest::CountOf(EngineLog(), "Table Is Nothing;SiteID:7;QueryID:" + adaptertest::kListQuery), 2u);
}

TEST_P(CprsWalkTest, APageThatCanNoLongerBeRead) {
  Show("results_1.html");
  browser->AllowReads(4);
  Walk(kAutoNext);
  EXPECT_TRUE(browser->Clicks().empty());
  EXPECT_EQ(ThreadAdapterState().g_ret, wtFailedGetList);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, CprsWalkTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
