// The PatentLens result-list walk over its fixture result pages: the
// number and title columns found by the header's classes, the case link
// cut before its query, the next-page link by its span, and pages without
// the table or its number column.

#include <gtest/gtest.h>

#include <string>

#include "tests/adapters/case_world.h"

namespace {

using namespace brivo;
using testsupport::Reply;

class PatentLensWalkTest : public adaptertest::CaseWorld {
 protected:
  void SetUp() override {
    CaseWorld::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ThreadAdapterState().g_Site->SetID("240");
    adapter = adaptertest::CreateAdapter("clsPatentLensServer");
    site.On({.path = "/patentlens/results_2.html"}, Reply::Ok(Page("patentlens/results_2.html")));
  }
  void Walk(int32_t workType) {
    ThreadAdapterState().g_lngWorkType = workType;
    adapter->DoWork();
  }
  std::string Stored(const std::string& ipno) {
    return Query("SELECT RegNO, URL, COALESCE(Name, ''), CountryCode, CaseTypeID FROM CaseInfo WHERE SiteID = '240' "
                 "AND IPNO = '" + ipno + "'");
  }
  std::shared_ptr<adapters::SiteServerBase> adapter;
};

TEST_P(PatentLensWalkTest, ResultListOverTwoPages) {
  ShowPage(Page("patentlens/results_1.html"), "/patentlens/results_1.html");
  const std::string before = EngineLog();
  const int32_t work = wtGetIPList | wtAutoNextIPList | wtDownBasicInf;
  ThreadAdapterState().g_Site->SetPageInterval("3000");
  const uint32_t start = clock.TickCount();
  Walk(work);
  EXPECT_EQ(clock.TickCount() - start, 3000u);  // the first click waits the whole interval
  Walk(work);

  const std::string links = site.Url("/patentlens/patents.html?patnums=");
  struct Row {
    const char* ipno;
    std::string stored;
  };
  const Row rows[] = {
      {"US_7654321_B2", "US_7654321_B2|" + links + "US_7654321_B2|Widget with a hinge|US|99"},
      {"WO_2006_098765", "WO_2006_098765|" + links + "WO_2006_098765|Hinged widget|WO|99"},
      // The second page names no title column, and one link has no query.
      {"AU_2006200123_A1", "AU_2006200123_A1|" + links + "AU_2006200123_A1||AU|99"},
      {"US_7000001_B1", "US_7000001_B1|" + links + "US_7000001_B1||US|99"},
  };
  for (const Row& row : rows) EXPECT_EQ(Stored(row.ipno), row.stored) << row.ipno;
  // The row whose link holds no number span is logged and left out.
  EXPECT_EQ(Count("SiteID = '240'"), "4");
  EXPECT_NE(EngineLog().substr(before.size()).find("GetIPList_ResultList"), std::string::npos);

  ASSERT_EQ(browser->Clicks().size(), 1u);
  EXPECT_NE(browser->Clicks()[0].find("prevnext next"), std::string::npos) << browser->Clicks()[0];
  EXPECT_EQ(browser->LocationURL(), site.Url("/patentlens/results_2.html"));
  ASSERT_EQ(controller->reports.size(), 2u);
  EXPECT_EQ(controller->reports[0].ret, 0);  // a row failed to read: 1 fell to 0, the walk went on
  EXPECT_EQ(controller->reports[1].ret, wtGetIPList);
}

TEST_P(PatentLensWalkTest, PagesWithoutTheList) {
  struct Row {
    const char* what;
    const char* page;
    bool notFoundLine;
  };
  const Row rows[] = {
      {"no result table", "<html><body><table id=other><tr><td>x</td></tr></table></body></html>", true},
      {"no number column",
       "<html><body><table id=resultsTable><tr><th class=patTitle>T</th><th>N</th></tr>"
       "<tr><td>T</td><td><a href=x><span>US_1</span></a></td></tr></table></body></html>",
       false},
      {"number column first",
       "<html><body><table id=resultsTable><tr><th class=patno>N</th></tr>"
       "<tr><td><a href=x><span>US_1</span></a></td></tr></table></body></html>",
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string before = EngineLog();
    ShowPage(row.page, "/patentlens/results.html");
    Walk(wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
    EXPECT_EQ(Count("1 = 1"), "0");
    EXPECT_TRUE(controller->reports.empty());
    EXPECT_EQ(EngineLog().substr(before.size()).find("objTable Is Nothing") != std::string::npos, row.notFoundLine);
  }
}

INSTANTIATE_TEST_SUITE_P(Sqlite, PatentLensWalkTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
