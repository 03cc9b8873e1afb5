// The WIPO list walks over fixture pages in the fake host browser: a result
// list whose hits are every second row, paged by writing the next number
// into the page box and clicking the anchor after it; a hit without a docId
// ending the walk; the last page and a box without a page count; error 70;
// and the detail page of one application.

#include <gtest/gtest.h>

#include <string>

#include "tests/adapters/site_rows.h"

namespace {

using namespace brivo;

constexpr const char* kClass = "clsWIPOServer";
const std::string kResult = "/patentscope/search/en/result.jsf";
const std::string kDetailPct = "/patentscope/search/en/detail.jsf?docId=WO2010012345&recNum=1&maxRec=7";
constexpr int32_t kListWork = wtGetIPList | wtAutoNextIPList | wtDownBasicInf;

class WipoWalkTest : public adaptertest::WalkWorld {
 protected:
  void SetUp() override {
    WalkWorld::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    UseSite(20);
  }
  void Show(const char* file, const std::string& path) { ShowPage(adaptertest::SiteFixture("wipo", file), path); }
  void Walk(int32_t work = kListWork) { WalkWith(kClass, work); }
};

TEST_P(WipoWalkTest, ResultListAndItsPageBox) {
  site.On({.path = "/patentscope/search/en/result_2.jsf"},
          testsupport::Reply::Ok(adaptertest::SiteFixture("wipo", "results_2.html")));
  ThreadAdapterState().g_Site->SetPageInterval("2000");
  Show("results_1.html", kResult);
  const auto box = browser->Document().GetElementById("resultListForm:goToPage");
  ASSERT_TRUE(box);
  const uint32_t before = clock.TickCount();
  Walk();

  EXPECT_EQ(Count("SiteID = '20'"), "3");
  // The link is stored resolved against the list page, as the browser reports it.
  EXPECT_EQ(Stored("WO2010012345", "CountryCode, Name, URL, PubDate, AppNO, Applicant, Inventor, CaseTypeID"),
            "WO|CAPSULE WITH A FILTER|" + site.Url(kDetailPct) + "|2010-02-04|"
            "PCT/EP2009/054321|NESTEC S.A.|KAMERBEEK, Ralf|99");
  EXPECT_EQ(Stored("US20090001234", "AppNO, PubDate"), "12/123,456|2009-01-01");
  ASSERT_EQ(controller->reports.size(), 1u);
  EXPECT_EQ(controller->reports[0].ret, wtGetIPList);
  EXPECT_EQ(adaptertest::CountOf(controller->reports[0].id, ";"), 2u);
  // The box got the next number and the anchor after it was clicked, after the full interval.
  EXPECT_EQ(box->Value(), "2");
  ASSERT_EQ(browser->Clicks().size(), 1u);
  EXPECT_NE(browser->Clicks()[0].find("Go"), std::string::npos);
  EXPECT_EQ(browser->LocationURL(), site.Url("/patentscope/search/en/result_2.jsf"));
  EXPECT_GE(clock.TickCount() - before, 2000u);

  // Page 2: the second hit has no docId (last, without "&"): the walk
  // stops there, the hit before is reported as failed, no next page.
  Walk();
  EXPECT_EQ(Count("SiteID = '20'"), "4");
  EXPECT_EQ(Count("IPNO = 'KR1020090001111'"), "0");
  EXPECT_EQ(Count("Name = 'NO KEY HERE'"), "0");
  ASSERT_EQ(controller->reports.size(), 2u);
  EXPECT_EQ(controller->reports[1].ret, wtFailedGetList);
  EXPECT_EQ(browser->Clicks().size(), 1u);
}

TEST_P(WipoWalkTest, PagesWithoutANextPage) {
  struct Row {
    const char* page;
    const char* stored;
  };
  const Row rows[] = {
      {"results_3.html", "1"},          // page 3 of 3
      {"results_no_count.html", "3"},   // no page count beside the box
      {"results_no_number.html", "1"},  // the box holds no number
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.page);
    Exec("DELETE FROM CaseInfo");
    Show(row.page, kResult);
    Walk();
    EXPECT_EQ(Count("SiteID = '20'"), row.stored);
    EXPECT_EQ(ThreadAdapterState().g_ret, wtGetIPList);
  }
  EXPECT_TRUE(browser->Clicks().empty());
}

TEST_P(WipoWalkTest, PageThatCanNoLongerBeRead) {
  Show("results_1.html", kResult);
  browser->AllowReads(9);  // the list, then the first hit's row, number and six cells
  Walk();
  EXPECT_EQ(Count("SiteID = '20'"), "1");
  ASSERT_EQ(controller->reports.size(), 1u);
  EXPECT_EQ(controller->reports[0].ret, wtFailedGetList);
  EXPECT_TRUE(browser->Clicks().empty());
}

TEST_P(WipoWalkTest, DetailPage) {
  Show("pct_biblio.html", kDetailPct);
  Walk(wtGetIPList | wtDownBasicInf);
  EXPECT_EQ(Stored("WO2010012345", "AppNO, AppDate, PubNO, PubDate, URL, CountryCode, CaseTypeID"),
            "PCT/EP2009/054321|2009-04-10|WO/2010/012345|2010-02-04|" + site.Url(kDetailPct) + "|WO|99");
  ASSERT_EQ(controller->reports.size(), 1u);
  EXPECT_EQ(controller->reports[0].ret, wtGetIPList);
}

TEST_P(WipoWalkTest, DetailPagesThatStoreNothing) {
  struct Row {
    const char* page;
    const char* path;
    int32_t ret;
    const char* log;  // part of the log; "" for none expected
  };
  const Row rows[] = {
      {"no_structure.html", "/patentscope/search/en/detail.jsf?docId=WO2010012345&recNum=1", wtFailedGetList,
       "objTable Is Nothing;SiteID:20;QueryID:"},
      {"pct_biblio.html", "/patentscope/search/en/detail.jsf?recNum=1&docId=WO2010012345", wtFailedGetList, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.page);
    Show(row.page, row.path);
    Walk(wtGetIPList | wtDownBasicInf);
    EXPECT_EQ(Count("SiteID = '20'"), "0");
    EXPECT_EQ(ThreadAdapterState().g_ret, row.ret);
    if (*row.log) {
      EXPECT_NE(EngineLog().find(row.log), std::string::npos) << EngineLog();
    }
  }
  EXPECT_TRUE(controller->reports.empty());
}

// A country from the docId of the address.
TEST_P(WipoWalkTest, DetailPageOfANationalCase) {
  Show("pct_biblio.html", "/patentscope/search/en/detail.jsf?docId=EP1234567&recNum=2");
  Walk(wtGetIPList | wtDownBasicInf);
  EXPECT_EQ(Stored("EP1234567", "CountryCode"), "EP");
}

INSTANTIATE_TEST_SUITE_P(Sqlite, WipoWalkTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
