// The Chinese office's result-list walker over its fixture pages (GBK):
// two result pages through the next-page link with pacing, the duplicate
// key and case type of each row, a row without an address, a page without
// the result table, and a page the browser no longer lets the walker read.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/http/charset.h"
#include "tests/adapters/site_rows.h"

namespace {

using namespace brivo;

constexpr const char* kListPath = "/sipo/zljs/results_1.html";

// A result page as the host's browser shows it: decoded from GBK.
std::string Page(const std::string& name) { return http::DecodeToUtf8(adaptertest::SiteFixture("sipo", name), "gbk"); }

class SipoWalkTest : public adaptertest::WalkWorld {
 protected:
  void SetUp() override {
    WalkWorld::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    UseSite(1);
    adapter = adaptertest::CreateAdapter("clsSIPOServer");
    ASSERT_TRUE(adapter && adapter->HasListWalker());
  }
  void Walk(int32_t workType) {
    ThreadAdapterState().g_lngWorkType = workType;
    adapter->DoWork();
  }

  std::shared_ptr<adapters::SiteServerBase> adapter;
};

constexpr int32_t kAutoNext = wtGetIPList | wtAutoNextIPList | wtDownBasicInf;

TEST_P(SipoWalkTest, TwoResultPages) {
  site.On({.path = "/sipo/zljs/results_2.html"}, testsupport::Reply::Ok(adaptertest::SiteFixture("sipo", "results_2.html")));
  ThreadAdapterState().g_Site->SetPageInterval("3000");
  ShowPage(Page("results_1.html"), kListPath);
  const auto start = clock.Now();
  Walk(kAutoNext);
  ASSERT_EQ(browser->Clicks().size(), 1u);
  EXPECT_NE(browser->Clicks()[0].find("下一页"), std::string::npos) << browser->Clicks()[0];
  EXPECT_EQ(clock.Now() - start, std::chrono::milliseconds(3000));  // the whole interval before the first click
  EXPECT_EQ(browser->LocationURL(), site.Url("/sipo/zljs/results_2.html"));

  // The second page's next-page link carries blanks around its text: no click.
  Walk(kAutoNext);
  EXPECT_EQ(browser->Clicks().size(), 1u);

  const std::string caseUrl = "http://211.157.104.87:8080/sipo/zljs/hyjs-yx-new.jsp?recid=";
  EXPECT_EQ(Stored("CN200910123456.7", "AppNO, Name, CaseTypeID, CountryCode, URL, DownloadStatusID"),
            "200910123456.7|一种铰链装置|2|CN|" + caseUrl + "CN200910123456.7&leixin=fmzl&title=铰链&ipc=|0");
  EXPECT_EQ(Stored("CN201020123456.X", "AppNO, CaseTypeID"), "201020123456.X|3");  // "SYXX" read in lower case
  EXPECT_EQ(Stored("CN200930123456.7", "AppNO, Name, CaseTypeID"), "200930123456.7|座椅|4");
  // A number that starts with "CN" is its own key; an unknown kind writes no type.
  EXPECT_EQ(Stored("CN02123456.7", "AppNO, COALESCE(CaseTypeID, '')"), "CN02123456.7|");
  EXPECT_EQ(Count("SiteID = '1'"), "4");

  ASSERT_EQ(controller->reports.size(), 2u);
  EXPECT_EQ(controller->reports[0].ret, 0);  // the heading row's missing link was logged
  EXPECT_EQ(adaptertest::CountOf(controller->reports[0].id, ";"), 1u);
  EXPECT_EQ(controller->reports[1].ret, 0);
  EXPECT_NE(EngineLog().find("GetIPList"), std::string::npos);

  // Walked again without paging: the stored cases are found, none is stored twice.
  ShowPage(Page("results_1.html"), kListPath);
  Walk(wtGetIPList | wtDownBasicInf);
  EXPECT_EQ(Count("SiteID = '1'"), "4");
  EXPECT_EQ(browser->Clicks().size(), 1u);
}

TEST_P(SipoWalkTest, RowWithoutAddressEndsThePage) {
  ShowPage(Page("results_empty_link.html"), kListPath);
  Walk(kAutoNext);
  EXPECT_EQ(Count("SiteID = '1'"), "1");
  EXPECT_EQ(Count("IPNO = 'CN200910000007.7'"), "0");  // after the row without an address
  ASSERT_EQ(controller->reports.size(), 1u);
  EXPECT_EQ(controller->reports[0].ret, wtFailedGetList);
  EXPECT_EQ(controller->reports[0].id, Stored("CN200910000005.5", "ID"));
  EXPECT_TRUE(browser->Clicks().empty());
}

TEST_P(SipoWalkTest, PageWithoutResultTable) {
  ShowPage(Page("law_status_none.html"), kListPath);
  Walk(kAutoNext);
  EXPECT_EQ(Count("1 = 1"), "0");
  EXPECT_TRUE(controller->reports.empty());
  EXPECT_TRUE(browser->Clicks().empty());
  EXPECT_EQ(adaptertest::CountOf(EngineLog(), "objTable Is Nothing"), 1u);
  EXPECT_EQ(ThreadAdapterState().g_ret, wtFailedGetList);
}

TEST_P(SipoWalkTest, PageNoLongerReadable) {
  ShowPage(Page("results_1.html"), kListPath);
  // The table, the heading row and its number, then the first case in four reads.
  browser->AllowReads(3 + 4);
  Walk(kAutoNext);
  EXPECT_TRUE(browser->Clicks().empty());
  ASSERT_EQ(controller->reports.size(), 1u);  // what was collected goes out
  EXPECT_EQ(controller->reports[0].ret, wtFailedGetList);
  EXPECT_EQ(controller->reports[0].id, Stored("CN200910123456.7", "ID"));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, SipoWalkTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
