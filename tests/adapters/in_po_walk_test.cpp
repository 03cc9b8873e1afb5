// The list walks of the Indian office search over its fixture pages: the
// result grid over two pages through its pager, the header labels and the
// rows taken, the page tests, the detail page, and a page the browser no
// longer lets the walker read.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/adapters/site_rows.h"

namespace {

using namespace brivo;

std::string Page(const std::string& name) { return adaptertest::SiteFixture("in_po", name); }

class InpoWalkTest : public adaptertest::WalkWorld {
 protected:
  void SetUp() override {
    WalkWorld::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    adapter = adaptertest::CreateAdapter("clsIN_POServer");
    ASSERT_TRUE(adapter && adapter->HasListWalker());
  }
  // Walks the page the browser shows, as the host starts the adapter on it.
  void Walk(int32_t workType) {
    ThreadAdapterState().g_lngWorkType = workType;
    adapter->DoWork();
  }
  std::string Stored(const std::string& appNO, const std::string& columns) {
    return Query("SELECT " + columns + " FROM CaseInfo WHERE AppNO = '" + appNO + "'");
  }

  std::shared_ptr<adapters::SiteServerBase> adapter;
};

TEST_P(InpoWalkTest, ResultGridOverTwoPages) {
  const int32_t work = wtGetIPList | wtAutoNextIPList | wtDownBasicInf;
  ThreadAdapterState().g_Site->SetPageInterval("3000");
  ShowPage(Page("results_1.html"), "/patentsearch/SearchResult.aspx");
  const auto start = clock.Now();
  Walk(work);
  ASSERT_EQ(browser->Clicks().size(), 1u);
  EXPECT_NE(browser->Clicks()[0].find("Page$2"), std::string::npos) << browser->Clicks()[0];
  EXPECT_EQ(clock.Now() - start, std::chrono::milliseconds(3000));  // the whole interval before the first click

  // The postback shows the second page; its current page is the last: no click.
  ShowPage(Page("results_2.html"), "/patentsearch/SearchResult.aspx");
  Walk(work);
  EXPECT_EQ(browser->Clicks().size(), 1u);

  EXPECT_EQ(Count("SiteID = '7'"), "3");  // the row without a number is passed over
  struct Row {
    const char* appNO;
    const char* columns;  // IPNO, PubNO, RegNO, Name, CountryCode, CaseTypeID, DownloadStatusID
  };
  const Row rows[] = {
      {"1234/DEL/2005", "1|12/2008|217654|A PROCESS FOR THE PREPARATION OF A STABLE ENZYME|IN|99|0"},
      {"567/MUM/2006", "1|30/2007|NULL|A SOLAR WATER HEATER|IN|99|0"},  // no patent link: no RegNO
      {"890/CHE/2007", "1|05/2009|223456|A BRAKE ASSEMBLY|IN|99|0"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(Stored(row.appNO, "IPNO, PubNO, RegNO, Name, CountryCode, CaseTypeID, DownloadStatusID"), row.columns)
        << row.appNO;
  ASSERT_EQ(controller->reports.size(), 2u);
  EXPECT_EQ(controller->reports[0].ret, 0);  // the row without a patent link was logged
  EXPECT_EQ(adaptertest::CountOf(controller->reports[0].id, ";"), 1u);
  EXPECT_EQ(controller->reports[1].ret, wtGetIPList);
}

TEST_P(InpoWalkTest, StoredCaseIsFoundByItsApplicationNumber) {
  ShowPage(Page("results_2.html"));
  Walk(wtGetIPList | wtDownBasicInf);
  Walk(wtGetIPList | wtDownBasicInf);
  EXPECT_EQ(Count("AppNO = '890/CHE/2007'"), "1");
  EXPECT_TRUE(browser->Clicks().empty());  // no paging asked
}

TEST_P(InpoWalkTest, PagesTheWalkerLeavesAlone) {
  struct Row {
    const char* name;
    std::string page;
  };
  std::string firstCell = Page("results_1.html");
  firstCell.replace(firstCell.find("Sr. No."), 7, "Application Number");
  firstCell.replace(firstCell.find(" Application Number </th>"), 20, "Applicant");
  std::string noGrid = Page("results_1.html");
  noGrid.replace(noGrid.find("ContentPlaceHolder1_GridView1"), 29, "ContentPlaceHolder1_Other");
  const Row rows[] = {
      {"detail page", Page("detail.html")},
      {"neither marker", Page("granted.html")},
      {"application label in the first cell", firstCell},
      {"no grid", noGrid},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ShowPage(row.page);
    ThreadAdapterState().g_ret = 0;
    Walk(wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
    EXPECT_EQ(Count("1 = 1"), "0");
    EXPECT_TRUE(controller->reports.empty());
    EXPECT_TRUE(browser->Clicks().empty());
  }
  EXPECT_EQ(adaptertest::CountOf(EngineLog(), "objTable Is Nothing"), 1u);
}

TEST_P(InpoWalkTest, PageNoLongerReadable) {
  ShowPage(Page("results_1.html"));
  // The page test, the grid, its header, then the first row in five reads.
  browser->AllowReads(3 + 5);
  Walk(wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_TRUE(browser->Clicks().empty());
  ASSERT_EQ(controller->reports.size(), 1u);  // what was collected goes out
  EXPECT_EQ(controller->reports[0].ret, wtFailedGetList);
  EXPECT_EQ(controller->reports[0].id, Stored("1234/DEL/2005", "ID"));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, InpoWalkTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
