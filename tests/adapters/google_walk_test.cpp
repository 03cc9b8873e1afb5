// The Google Patents result-list walk over its fixture result pages: two
// pages joined by the "Next" link (never the "Next " span), the page test
// of the address, failed rows and a page that stops being readable.

#include <gtest/gtest.h>

#include <string>

#include "tests/adapters/case_world.h"

namespace {

using namespace brivo;
using testsupport::Reply;

const std::string kPage1 = "/search?q=widget+hinge&tbm=pts";

class GoogleWalkTest : public adaptertest::CaseWorld {
 protected:
  void SetUp() override {
    CaseWorld::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ThreadAdapterState().g_Site->SetID("250");
    adapter = adaptertest::CreateAdapter("clsGoogleServer");
    site.On({.path = "/search", .query = "q=widget+hinge&tbm=pts&start=10"}, Reply::Ok(Page("google/results_2.html")));
  }
  void Walk(int32_t workType) {
    ThreadAdapterState().g_lngWorkType = workType;
    adapter->DoWork();
  }
  std::string Stored(const std::string& ipno) {
    return Query("SELECT PubNO, CountryCode, CaseTypeID, DownloadStatusID FROM CaseInfo WHERE SiteID = '250' AND IPNO = '" +
                 ipno + "'");
  }
  std::shared_ptr<adapters::SiteServerBase> adapter;
};

TEST_P(GoogleWalkTest, ResultPagesOverTheNextLink) {
  ShowPage(Page("google/results_1.html"), kPage1);
  const int32_t work = wtGetIPList | wtAutoNextIPList | wtDownBasicInf;
  Walk(work);
  Walk(work);
  // The link around "Next" is clicked; a later "next" and the lower-case
  // "next" of the last page are no controls.
  ASSERT_EQ(browser->Clicks().size(), 1u);
  EXPECT_NE(browser->Clicks()[0].find("start=10"), std::string::npos) << browser->Clicks()[0];
  EXPECT_EQ(browser->LocationURL(), site.Url("/search?q=widget+hinge&tbm=pts&start=10"));

  struct Row {
    const char* ipno;
    const char* stored;
  };
  const Row rows[] = {
      {"US7654321", "US7654321|US|99|0"},
      {"EP1234567B1", "EP1234567B1|EP|99|0"},
      {"W", "W|W|99|0"},
      {"US5123456", "US5123456|US|99|0"},
      {"CN101234567A", "CN101234567A|CN|99|0"},
  };
  for (const Row& row : rows) EXPECT_EQ(Stored(row.ipno), row.stored) << row.ipno;
  EXPECT_EQ(Count("SiteID = '250'"), "5");  // the search link is passed over
  ASSERT_EQ(controller->reports.size(), 2u);
  EXPECT_EQ(controller->reports[0].ret, wtGetIPList);
  EXPECT_EQ(std::count(controller->reports[0].id.begin(), controller->reports[0].id.end(), ';'), 2);
  EXPECT_EQ(EngineLog().find("Save List Item Failed"), std::string::npos);
}

TEST_P(GoogleWalkTest, SpanWithTrailingBlankIsNoControl) {
  ShowPage(Page("google/results_next_space.html"), kPage1);
  Walk(wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  ASSERT_EQ(browser->Clicks().size(), 1u);
  EXPECT_NE(browser->Clicks()[0].find("start=10"), std::string::npos) << browser->Clicks()[0];
}

TEST_P(GoogleWalkTest, OnlyResultPagesAreWalked) {
  ShowPage(Page("google/results_1.html"), "/patents/US7654321?cl=en");
  Walk(wtGetIPList | wtAutoNextIPList);
  EXPECT_EQ(Count("1 = 1"), "0");
  EXPECT_TRUE(controller->reports.empty());
  EXPECT_TRUE(browser->Clicks().empty());
}

TEST_P(GoogleWalkTest, FailedRowsFailThePage) {
  struct Row {
    const char* what;
    int32_t work;
    const char* storedBefore;  // IPNO of a case of this site stored before, if any
    std::size_t failedLines;
    const char* stored;  // rows of US4123456 afterwards
  };
  const Row rows[] = {
      {"a result without a link", wtGetIPList | wtAutoNextIPList | wtDownBasicInf | wtSkipExist, "", 1, "1"},
      // Skip-existing mode 0: a stored result gets no answer.
      {"a result already stored", wtGetIPList | wtAutoNextIPList | wtDownBasicInf, "US4123456", 2, "1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Exec("DELETE FROM CaseInfo");
    controller->reports.clear();
    if (*row.storedBefore) InsertCase("{CA5E0000-0000-0000-0000-0000000000FF}", "250", row.storedBefore);
    const std::string before = EngineLog();
    ShowPage(Page("google/results_failed.html"), "/search?q=widget&tbm=pts");
    Walk(row.work);
    const std::string log = EngineLog().substr(before.size());
    EXPECT_EQ(adaptertest::CountOf(log, "clsGoogleServer:Save List Item Failed, url:"), row.failedLines) << log;
    EXPECT_EQ(Count("IPNO = 'US4123456'"), row.stored);
    EXPECT_TRUE(browser->Clicks().empty());
    if (!controller->reports.empty()) {
      EXPECT_EQ(controller->reports.back().ret, wtFailedGetList);
    }
  }
  EXPECT_NE(EngineLog().find("Save List Item Failed, url:US4123456"), std::string::npos);
}

TEST_P(GoogleWalkTest, UnreadablePageReportsWhatWasCollected) {
  ShowPage(Page("google/results_1.html"), kPage1);
  browser->AllowReads(4);  // the list, the first row and its link, then error 70
  Walk(wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
  ASSERT_EQ(controller->reports.size(), 1u);
  EXPECT_EQ(controller->reports[0].ret, wtFailedGetList);
  EXPECT_EQ(Count("SiteID = '250'"), "1");
  EXPECT_TRUE(browser->Clicks().empty());
}

INSTANTIATE_TEST_SUITE_P(Sqlite, GoogleWalkTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
