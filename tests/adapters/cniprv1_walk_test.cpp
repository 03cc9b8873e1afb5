// The older CNIPR platform's result list over its fixture pages, shown in
// frames inside frames: rows stored with their stored request through the
// duplicate rule, the paced click on the next page in the enclosing frame,
// the pages without a list, and a page the browser no longer lets the
// walker read.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/adapters/site_rows.h"

namespace {

using namespace brivo;

std::string Page(const std::string& name) { return adaptertest::SiteFixture("cniprv1", name); }

class Cniprv1WalkTest : public adaptertest::WalkWorld {
 protected:
  void SetUp() override {
    WalkWorld::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ThreadAdapterState().g_lngSite = 6;
    ThreadAdapterState().g_Site->SetID("6");
    adapter = adaptertest::CreateAdapter("clsCNIPRV1Server");
    ASSERT_TRUE(adapter && adapter->HasListWalker());
  }
  // The platform's frames: the list in "sOutline" inside "right" inside "main".
  void ShowList(const std::string& right, const std::string& outline, const std::string& top = "top.html") {
    browser->Show(Page(top), site.Url("/zljs/top.jsp"));
    browser->ShowInFrame({"main"}, Page("main.html"), site.Url("/zljs/main.jsp"));
    browser->ShowInFrame({"main", "right"}, Page(right), site.Url("/zljs/hyjs-jieguo.jsp"));
    browser->ShowInFrame({"main", "right", "sOutline"}, Page(outline), site.Url("/zljs/hyjs-jieguo-outline.jsp"));
  }
  void Walk(int32_t workType) {
    ThreadAdapterState().g_lngWorkType = workType;
    adapter->DoWork();
  }

  std::shared_ptr<adapters::SiteServerBase> adapter;
};

TEST_P(Cniprv1WalkTest, ResultListOverTwoPages) {
  const int32_t work = wtGetIPList | wtAutoNextIPList | wtDownBasicInf;
  ThreadAdapterState().g_Site->SetPageInterval("3000");
  ShowList("right.html", "outline_1.html");
  const auto start = clock.Now();
  Walk(work);
  ASSERT_EQ(browser->Clicks().size(), 1u);
  EXPECT_NE(browser->Clicks()[0].find("[下一页]"), std::string::npos) << browser->Clicks()[0];
  EXPECT_EQ(clock.Now() - start, std::chrono::milliseconds(3000));

  ShowList("right_last.html", "outline_2.html");
  Walk(work);
  EXPECT_EQ(browser->Clicks().size(), 1u);  // the last page has no next control

  const std::string request = site.Url("/zljs/Patent-Detail.jsp") +
                              "\r\nissearch=on&searchword=an%3D(cn02100001.2)&channelid=14%2C15%2C16"
                              "&record=1&searchType=0";
  EXPECT_EQ(Stored("CN02100001.2", "AppNO, URL, CountryCode, Name, DownloadStatusID"),
            "CN02100001.2|" + request + "|CN|一种测试装置|0");
  EXPECT_EQ(Stored("CN02100001.2", "CaseTypeID"), std::to_string(clsBllMain::GetCNIPType("CN02100001.2")));
  // A number shown without "CN": the key carries it, the number stays as shown.
  EXPECT_EQ(Stored("CN02200002.5", "AppNO, CaseTypeID, CountryCode"), "02200002.5|99|02");
  EXPECT_NE(Stored("CN02200002.5", "URL").find("an%3D(02200002.5)"), std::string::npos);
  EXPECT_EQ(Stored("US6000000", "AppNO, CaseTypeID, CountryCode, Name"), "US6000000|99|US|Widget");
  // Page 2 names its title column first.
  EXPECT_EQ(Stored("CN03100003.X", "Name, CountryCode"), "一种散热器|CN");
  EXPECT_NE(Stored("cn03100004.8", "URL").find("an%3D(cn03100004.8)"), std::string::npos);
  EXPECT_EQ(Count("SiteID = '6'"), "5");

  ASSERT_EQ(controller->reports.size(), 2u);
  EXPECT_EQ(controller->reports[0].ret, wtGetIPList);
  EXPECT_EQ(adaptertest::CountOf(controller->reports[0].id, ";"), 2u);
  EXPECT_EQ(adaptertest::CountOf(controller->reports[1].id, ";"), 1u);

  // Listed again: every case found, none stored twice.
  ShowList("right_last.html", "outline_2.html");
  Walk(wtGetIPList | wtDownBasicInf);
  EXPECT_EQ(Count("1 = 1"), "5");
}

TEST_P(Cniprv1WalkTest, PagesWithoutTheList) {
  struct Row {
    const char* name;
    const char* right;
    const char* outline;
    const char* top;
    const char* logged;
  };
  const Row rows[] = {
      {"no channel field", "right.html", "outline_no_channel.html", "top.html", "strOrgPost Is NULL;SiteID:6;QueryID:"},
      {"no result table", "right.html", "outline_no_table.html", "top.html", "objTable Is Nothing;SiteID:6;QueryID:"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ShowList(row.right, row.outline, row.top);
    Walk(wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
    EXPECT_EQ(adaptertest::CountOf(EngineLog(), row.logged), 1u);
    EXPECT_EQ(ThreadAdapterState().g_ret, wtFailedGetList);
  }
  // A page without the frames: its error is logged, then the list is not there.
  ShowPage(Page("outline_1.html"));
  Walk(wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_EQ(adaptertest::CountOf(EngineLog(), "strOrgPost Is NULL;SiteID:6"), 2u);
  EXPECT_EQ(Count("1 = 1"), "0");
  EXPECT_TRUE(controller->reports.empty());
  EXPECT_TRUE(browser->Clicks().empty());
}

TEST_P(Cniprv1WalkTest, PageNoLongerReadable) {
  ShowList("right.html", "outline_1.html");
  // The list, its header, then the first row in four reads.
  browser->AllowReads(2 + 4);
  Walk(wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_TRUE(browser->Clicks().empty());
  ASSERT_EQ(controller->reports.size(), 1u);
  EXPECT_EQ(controller->reports[0].ret, wtFailedGetList);
  EXPECT_EQ(controller->reports[0].id, Stored("CN02100001.2", "ID"));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, Cniprv1WalkTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
