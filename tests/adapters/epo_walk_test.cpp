// The EPO search results in the host's browser: hits over three pages
// through the top and bottom next-page links with the site's pacing, both
// data-row layouts, the hits passed over, a hit without its link, the
// duplicate rule, and pages the walker cannot or may no longer read.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/adapters/site_rows.h"

namespace {

using namespace brivo;

std::string Page(const std::string& name) { return adaptertest::SiteFixture("epo", name); }

class EpoWalkTest : public adaptertest::WalkWorld {
 protected:
  void SetUp() override {
    WalkWorld::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    site.On({.path = "/searchResults", .query = "page=2&query=hinge"}, testsupport::Reply::Ok(Page("results_2.html")));
    site.On({.path = "/searchResults", .query = "page=3&query=hinge"}, testsupport::Reply::Ok(Page("results_3.html")));
  }
  void Walk(int32_t workType) { WalkWith("clsEPOServer", workType); }
  std::string ByPubNO(const std::string& pubNO, const std::string& columns) {
    return Query("SELECT " + columns + " FROM CaseInfo WHERE PubNO = '" + pubNO + "'");
  }
};

TEST_P(EpoWalkTest, ResultPagesThroughTheirNextLinks) {
  const int32_t work = wtGetIPList | wtAutoNextIPList | wtDownBasicInf;
  ThreadAdapterState().g_Site->SetPageInterval("2000");
  ShowPage(Page("results_1.html"), "/searchResults?query=hinge");
  auto start = clock.Now();
  const auto adapter = adaptertest::CreateAdapter("clsEPOServer");
  ThreadAdapterState().g_lngWorkType = work;
  adapter->DoWork();
  EXPECT_EQ(clock.Now() - start, std::chrono::milliseconds(2000));  // the whole interval before the first click
  ASSERT_EQ(browser->Clicks().size(), 1u);
  EXPECT_NE(browser->Clicks()[0].find("nextPageLinkTop"), std::string::npos) << browser->Clicks()[0];

  // Page 2 has the bottom link only; 500 ms went by since the click.
  clock.Advance(std::chrono::milliseconds(500));
  start = clock.Now();
  adapter->DoWork();
  EXPECT_EQ(clock.Now() - start, std::chrono::milliseconds(1500));
  ASSERT_EQ(browser->Clicks().size(), 2u);
  EXPECT_NE(browser->Clicks()[1].find("nextPageLinkBottom"), std::string::npos) << browser->Clicks()[1];
  EXPECT_EQ(browser->LocationURL(), site.Url("/searchResults?page=3&query=hinge"));

  // Page 3: the hit without a link ends the rows; no click.
  adapter->DoWork();
  EXPECT_EQ(browser->Clicks().size(), 2u);

  const std::string columns = "IPNO, PubNO, PubDate, Name, CountryCode, CaseTypeID, DownloadStatusID";
  EXPECT_EQ(ByPubNO("EP1234567A1", columns), "EP1234567A1|EP1234567A1|2008-01-02|Widget with a hinge|EP|99|0");
  EXPECT_EQ(ByPubNO("us2012123456A1", columns), "us2012123456A1|us2012123456A1|2012-05-17|Hinge cover|US|99|0");
  EXPECT_EQ(ByPubNO("DE102005001234A1", columns), "DE102005001234A1|DE102005001234A1|2006-07-20|Scharnier|DE|99|0");
  EXPECT_EQ(ByPubNO("JP2005123456A", "Name"), "Last hinge");
  EXPECT_EQ(ByPubNO("EP1234567A1", "URL"),
            site.Url("/publicationDetails/biblio?CC=EP&NR=1234567A1&KC=A1&FT=D"));
  // The blank row, the five-cell row, the trailing title, and the hits from
  // the one without a link on are not stored.
  EXPECT_EQ(Count("1 = 1"), "4");
  EXPECT_EQ(Count("PubNO IN ('GB2400001A', 'CN1000001A', 'FR2870001')"), "0");

  ASSERT_EQ(controller->reports.size(), 3u);
  EXPECT_EQ(controller->reports[0].ret, wtGetIPList);
  EXPECT_EQ(adaptertest::CountOf(controller->reports[0].id, ";"), 1u);
  EXPECT_EQ(controller->reports[2].ret, wtFailedGetList);
  EXPECT_EQ(controller->reports[2].id, ByPubNO("JP2005123456A", "ID"));
}

TEST_P(EpoWalkTest, StoredHitsAreSkipped) {
  ShowPage(Page("results_2.html"), "/searchResults?page=2&query=hinge");
  Walk(wtGetIPList | wtDownBasicInf);
  Walk(wtGetIPList | wtSkipExist1 | wtDownBasicInf);
  EXPECT_EQ(Count("1 = 1"), "1");
  ASSERT_EQ(controller->reports.size(), 1u);  // nothing left to download the second time
  EXPECT_TRUE(browser->Clicks().empty());
}

TEST_P(EpoWalkTest, PagesTheWalkerCannotRead) {
  ShowPage(Page("no_results.html"));
  Walk(wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_NE(EngineLog().find("objTable Is Nothing;SiteID:7;QueryID:" + adaptertest::kListQuery), std::string::npos);

  ThreadAdapterState().g_WebBrowserMain = {};
  Walk(wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_NE(EngineLog().find("g_WebBrowserMain Is Nothing;SiteID:7;QueryID:"), std::string::npos);
  EXPECT_EQ(ThreadAdapterState().g_ret, wtFailedGetList);

  EXPECT_TRUE(controller->reports.empty());
  EXPECT_TRUE(browser->Clicks().empty());
}

TEST_P(EpoWalkTest, PageNoLongerReadable) {
  ShowPage(Page("results_1.html"), "/searchResults?query=hinge");
  // The table, then the first hit's row, number, date, name and link.
  browser->AllowReads(6);
  Walk(wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_TRUE(browser->Clicks().empty());
  ASSERT_EQ(controller->reports.size(), 1u);
  EXPECT_EQ(controller->reports[0].ret, wtFailedGetList);
  EXPECT_EQ(controller->reports[0].id, ByPubNO("EP1234567A1", "ID"));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, EpoWalkTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
