// The list walks of the two US full-text databases over their fixture
// pages: a result list over three pages with the next-list image, a single
// document page, and the published-application list.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/adapters/site_rows.h"

namespace {

using namespace brivo;

std::string Fixture(const std::string& name) {
  const auto slash = name.find('/');
  return adaptertest::SiteFixture(name.substr(0, slash), name.substr(slash + 1));
}

class UsFullTextWalkTest : public adaptertest::WalkWorld {
 protected:
  void SetUp() override {
    WalkWorld::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* page : {"results_2.html", "results_3.html"})
      site.On({.path = std::string("/us_patft/") + page},
              testsupport::Reply::Ok(Fixture(std::string("us_patft/") + page)));
  }
  // Walks the page the browser shows, as the host starts the adapter on it.
  void Walk(const char* className, int32_t workType) {
    auto adapter = adaptertest::CreateAdapter(className);
    ASSERT_TRUE(adapter->HasListWalker());
    ThreadAdapterState().g_lngWorkType = workType;
    adapter->DoWork();
  }
  std::string Stored(const std::string& ipno, const std::string& columns) {
    return Query("SELECT " + columns + " FROM CaseInfo WHERE IPNO = '" + ipno + "'");
  }
};

TEST_P(UsFullTextWalkTest, ResultListOverThreePages) {
  const int32_t work = wtGetIPList | wtAutoNextIPList | wtDownBasicInf;
  ShowPage(Fixture("us_patft/results_1.html"), "/us_patft/results_1.html");
  for (int page = 0; page < 3; ++page) Walk("clsUS_PATFTServer", work);
  EXPECT_EQ(browser->Clicks().size(), 2u);
  EXPECT_EQ(browser->LocationURL(), site.Url("/us_patft/results_3.html"));
  EXPECT_EQ(Count("SiteID = '7'"), "7");
  ASSERT_EQ(controller->reports.size(), 3u);
  EXPECT_EQ(controller->reports[1].ret, wtGetIPList);

  struct Row {
    const char* ipno;
    const char* regno;
    const char* name;
    const char* type;
  };
  const Row rows[] = {
      {"7654321", "7,654,321", "Widget with a hinge", "2"},
      {"D512345", "D512,345", "Ornamental widget", "4"},
      {"RE38123", "RE38,123", "Reissued widget", "99"},
      {"PP12345", "PP12,345", "Widget plant", "99"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ipno);
    EXPECT_EQ(Stored(row.ipno, "RegNO, Name, CountryCode, CaseTypeID, DownloadStatusID"),
              std::string(row.regno) + "|" + row.name + "|US|" + row.type + "|0");
    const std::string url = Stored(row.ipno, "URL");
    EXPECT_EQ(url.rfind("http://patft.uspto.gov/netacgi/nph-Parser?", 0), 0u) << url;
    EXPECT_NE(url.find(".PN.&OS=PN/"), std::string::npos) << url;
  }
}

// Real result pages close no row and put a pseudo-tag between rows: every
// row of the page is read. A page that still gives fewer rows than it
// announces says so to the host and in the log.
TEST_P(UsFullTextWalkTest, EveryRowAResultPageAnnounces) {
  const std::string whole = Fixture("us_patft/results_pseudo_tags.html");
  // The same page cut after its third row, as a page whose markup lost rows.
  std::string cut = whole;
  const auto fourth = cut.find("<TR><TD valign=top>4</TD>");
  ASSERT_NE(fourth, std::string::npos);
  cut.replace(fourth, cut.find("</TABLE>", fourth) - fourth, "");
  struct Row {
    const char* page;
    const std::string& html;
    const char* stored;
    std::pair<int32_t, int32_t> shortRows;  // announced, read
  };
  const Row rows[] = {
      {"fifty rows with pseudo-tags, rows never closed", whole, "50", {0, 0}},
      {"three of the fifty rows it announces", cut, "3", {50, 3}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.page);
    Exec("DELETE FROM CaseInfo");
    ShowPage(row.html, "/us_patft/results_pseudo_tags.html");
    auto adapter = adaptertest::CreateAdapter("clsUS_PATFTServer");
    ThreadAdapterState().g_lngWorkType = wtGetIPList | wtDownBasicInf;
    adapter->DoWork();
    EXPECT_EQ(Count("IPNO LIKE '77000%'"), row.stored);
    EXPECT_EQ(adapter->TakeListRowsShort(), row.shortRows);
    EXPECT_EQ(Stored("7700001", "RegNO, Name"), "7,700,001|Ink cartridge, number 1");
    if (row.shortRows.first == 0) {
      EXPECT_EQ(Stored("7700050", "RegNO, Name"), "7,700,050|Ink cartridge, number 50");
      EXPECT_EQ(EngineLog().find("Rows read:"), std::string::npos);
    } else {
      EXPECT_NE(EngineLog().find("clsUS_PATFTServer:GetIPList_ResultList:Rows read:3 of 50 the page announces"),
                std::string::npos)
          << EngineLog();
    }
  }
}

TEST_P(UsFullTextWalkTest, PagesAreTakenByTheirAddress) {
  struct Row {
    const char* address;
    const char* stored;  // cases stored from the document page
  };
  const Row rows[] = {
      {"/netacgi/nph-Parser?Sect1=PTO1&Sect2=HITOFF&p=1&r=1&f=G&l=50&s1=7654321.PN.", "1"},
      {"/netacgi/nph-Parser?Sect1=PTO1&p=1&r=0&f=G&l=50&s1=7654321.PN.", "0"},  // walked as a list: none there
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    Exec("DELETE FROM CaseInfo");
    ShowPage(Fixture("us_patft/document.html"), row.address);
    Walk("clsUS_PATFTServer", wtGetIPList | wtDownBasicInf);
    EXPECT_EQ(Count("IPNO = '7654321' AND RegNO = '7,654,321' AND Name = 'Widget with a hinge'"), row.stored);
  }
}

TEST_P(UsFullTextWalkTest, PublishedApplications) {
  ShowPage(Fixture("us_appft/results_1.html"), "/us_appft/results_1.html");
  Walk("clsUS_APPFTServer", wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  EXPECT_EQ(Stored("20100054321", "PubNO, Name, CountryCode, CaseTypeID"), "20100054321|Gadget stand|US|99");
  EXPECT_NE(Stored("20100012345", "URL").find("s1=%2220100012345%22.PGNR."), std::string::npos);
  EXPECT_EQ(browser->Clicks().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, UsFullTextWalkTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
