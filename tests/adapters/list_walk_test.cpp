// The result-list and single-page walks over fixture pages in the fake host
// browser: rows stored through the duplicate rule with their query link,
// the report only when IDs were collected, the next-page click with its
// pacing and page bound, error 70 and the other trapped errors.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "adapters/frame/list_walk.h"
#include "dal/state/library_state.h"
#include "tests/adapters/walk_world.h"

namespace {

using namespace brivo;
using adapters::ListedRow;
using adapters::ResultListSite;
using adapters::WalkPacing;
using adaptertest::CountOf;
using adaptertest::kListQuery;

std::string Row(const std::string& number, const std::string& href, const std::string& title) {
  return "<TR><TD><A" + (href.empty() ? std::string() : " href=\"" + href + "\"") + ">" + number + "</A></TD><TD>" +
         title + "</TD></TR>";
}

std::string Page(const std::vector<std::string>& rows, bool next = true) {
  std::string html = "<html><body><table id=\"results\"><tr><th>No</th><th>Title</th></tr>";
  for (const auto& r : rows) html += r;
  html += "</table>";
  if (next) html += "<a id=\"next\" href=\"/list?page=2\">Next</a>";
  return html + "</body></html>";
}

const std::string kThreeRows =
    Page({Row("CN1", "/case/1", "First"), Row("CN2", "/case/2", "Second"), Row("CN3", "/case/3", "Third")});

std::optional<html::Node> FirstLink(const html::Node& row) {
  const auto cell = row.Cells().Item(0);
  return cell ? cell->GetElementsByTagName("A").Item(0) : std::nullopt;
}

// A site of the tests' own: numbers and links in the first column, titles
// in the second, a "next" link.
ResultListSite TestSite() {
  ResultListSite site;
  site.className = "clsTestServer";
  site.findList = [](const html::Document& d) { return d.GetElementById("results"); };
  site.rowAt = [](const html::Document&, const html::Node& list, int32_t index) {
    return list.Rows().Item(index + 1);
  };
  site.number = [](const html::Node& row) {
    const auto link = FirstLink(row);
    return link ? link->InnerText() : std::string();
  };
  site.columns = {
      [](ListedRow& r) { r.tmpP.SetAppNO(r.number); },
      [](ListedRow& r) {
        const std::string href = r.page.Read([&](const html::Document&) {
          const auto link = FirstLink(r.row);
          return link ? link->GetAttribute("href").value_or("") : std::string();
        });
        if (href.empty()) {
          r.noTarget = true;
          return;
        }
        r.tmpP.SetURL(href);
      },
      [](ListedRow& r) {
        r.tmpP.SetName(r.page.Read([&](const html::Document&) { return r.row.Cells().Item(1)->InnerText(); }));
      },
  };
  site.nextControl = [](const html::Document& d) { return d.GetElementById("next"); };
  return site;
}

constexpr int32_t kDownload = wtGetIPList | wtDownBasicInf;

class ListWalkTest : public adaptertest::WalkWorld {
 protected:
  AdapterState& s() { return ThreadAdapterState(); }
  void Walk(int32_t workType) {
    s().g_lngWorkType = workType;
    adapters::WalkResultList(site_, pacing_);
  }
  // The IDs reported, or "none".
  std::string Reported() const {
    return controller->reports.empty() ? "none" : controller->reports.back().id;
  }

  ResultListSite site_ = TestSite();
  WalkPacing pacing_;
};

TEST_P(ListWalkTest, StoresRowsReportsTheirIDsAndClicksOn) {
  ShowPage(kThreeRows);
  Walk(kDownload | wtAutoNextIPList);
  ASSERT_EQ(controller->reports.size(), 1u);
  const auto& report = controller->reports[0];
  EXPECT_EQ(report.ret, wtGetIPList);
  EXPECT_EQ(report.workType, kDownload | wtAutoNextIPList);
  EXPECT_EQ(CountOf(report.id, ";"), 2u);
  EXPECT_EQ(Query("SELECT IPNO, AppNO, URL, Name, DownloadStatusID, SiteID FROM CaseInfo WHERE IPNO = 'CN2'"),
            "CN2|CN2|/case/2|Second|0|7");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Query_CaseInfo WHERE QueryID = '" + kListQuery + "'"), "3");
  ASSERT_EQ(browser->Clicks().size(), 1u);
  EXPECT_EQ(browser->LocationURL(), site.Url("/list?page=2"));
}

struct OutcomeRow {
  const char* name;
  std::string page;
  int32_t workType;
  std::optional<int32_t> answer;  // the controller's answer to the report
  std::string reported;           // "none", or the number of IDs
  int32_t ret;                    // g_ret at the end
  size_t clicks;
  const char* stored;  // rows stored
};

TEST_P(ListWalkTest, OutcomesOfAPage) {
  const OutcomeRow rows[] = {
      {"no automatic next page", kThreeRows, kDownload, {}, "3", wtGetIPList, 0, "3"},
      {"no list", "<html><body><a id=\"next\" href=\"/x\">Next</a></body></html>", kDownload | wtAutoNextIPList, {},
       "none", wtFailedGetList, 0, "0"},
      {"list without rows", Page({}), kDownload | wtAutoNextIPList, {}, "none", wtGetIPList, 1, "0"},
      {"listing only: stored finished, not reported", kThreeRows, wtGetIPList | wtAutoNextIPList, {}, "none",
       wtGetIPList, 1, "3"},
      {"empty key passed over", Page({Row("", "/case/9", "Nothing"), Row("CN5", "/case/5", "Five")}),
       kDownload | wtAutoNextIPList, {}, "1", wtGetIPList, 1, "1"},
      {"row without target ends the rows",
       Page({Row("CN6", "/case/6", "Six"), Row("CN7", "", "Seven"), Row("CN8", "/case/8", "Eight")}),
       kDownload | wtAutoNextIPList, {}, "1", wtFailedGetList, 0, "1"},
      {"paused at the report", kThreeRows, kDownload | wtAutoNextIPList, 0, "3", wtGetIPList, 0, "3"},
      {"stopped at the report", kThreeRows, kDownload | wtAutoNextIPList, wtStopWork, "3", wtGetIPList, 0, "3"},
  };
  for (const OutcomeRow& row : rows) {
    SCOPED_TRACE(row.name);
    Exec("DELETE FROM CaseInfo");
    controller->reports.clear();
    controller->answer = row.answer;
    const size_t clicksBefore = browser->Clicks().size();
    ShowPage(row.page);
    Walk(row.workType);
    EXPECT_EQ(Reported() == "none" ? "none" : std::to_string(CountOf(Reported(), ";") + 1), row.reported);
    EXPECT_EQ(s().g_ret, row.ret);
    EXPECT_EQ(browser->Clicks().size() - clicksBefore, row.clicks);
    EXPECT_EQ(Count("1 = 1"), row.stored);
  }
  EXPECT_NE(EngineLog().find("objTable Is Nothing;SiteID:7;QueryID:" + kListQuery), std::string::npos);
}

TEST_P(ListWalkTest, SkippedRowsAreLinkedButNotReportedAndTheWalkPagesOn) {
  ShowPage(kThreeRows);
  Walk(kDownload);
  controller->reports.clear();
  Exec("DELETE FROM Query_CaseInfo");
  ShowPage(kThreeRows);
  Walk(kDownload | wtAutoNextIPList | wtSkipExist1);  // skip-existing mode ireSkip
  EXPECT_TRUE(controller->reports.empty());
  EXPECT_EQ(Count("DownloadStatusID = '8'"), "3");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Query_CaseInfo"), "3");
  EXPECT_EQ(browser->Clicks().size(), 1u);
}

// A number a page writes with a no-break space, full-width letters or a
// zero-width space is stored folded, and met again however the next page
// writes it.
TEST_P(ListWalkTest, NumbersAreStoredFoldedAndMetAgain) {
  // Keyed by the application number, which the row's column writes as read.
  site_.keyType = ToInt(IPNOTypeEnum::IntAppNO);
  ShowPage(Page({Row("CN&nbsp;1", "/case/1", "First"), Row("\uff23\uff2e2", "/case/2", "Second"),
                 Row("CN3&#8203;", "/case/3", "Third")}));
  Walk(kDownload);
  EXPECT_EQ(Query("SELECT AppNO FROM CaseInfo ORDER BY AppNO"), "CN 1,CN2,CN3");
  controller->reports.clear();
  ShowPage(Page({Row("CN 1", "/case/1", "First"), Row("CN2", "/case/2", "Second"), Row("\ufeffCN3", "/case/3", "Third")}));
  Walk(kDownload | wtSkipExist1);
  EXPECT_EQ(Count("1 = 1"), "3");
  EXPECT_EQ(Count("DownloadStatusID = '8'"), "3");
}

TEST_P(ListWalkTest, ErrorSeventyReportsWhatWasCollectedAndDoesNotClick) {
  struct Row {
    int64_t reads;  // page reads allowed before the browser refuses
    std::string reported;
    std::string stored;
  };
  // Reads per row of the test site: the row, its number, the link test, the title.
  const Row rows[] = {{0, "none", "0"}, {6, "1", "1"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reads);
    Exec("DELETE FROM CaseInfo");
    controller->reports.clear();
    ShowPage(kThreeRows);
    browser->AllowReads(row.reads);
    Walk(kDownload | wtAutoNextIPList);
    EXPECT_EQ(s().g_ret, wtFailedGetList);
    EXPECT_EQ(Reported() == "none" ? "none" : std::to_string(CountOf(Reported(), ";") + 1), row.reported);
    if (!controller->reports.empty()) {
      EXPECT_EQ(controller->reports[0].ret, wtFailedGetList);
    }
    EXPECT_EQ(Count("1 = 1"), row.stored);
    EXPECT_TRUE(browser->Clicks().empty());
    browser->AllowReads(1'000'000);
  }
}

TEST_P(ListWalkTest, AColumnThatFailsIsLoggedAndTheWalkGoesOn) {
  site_.columns.push_back([](ListedRow& r) {
    if (r.number == "CN2") com::Raise(com::kErrSubscriptOutOfRange, "test", "no such cell");
    r.tmpP.SetCountryCode("CN");
  });
  ShowPage(kThreeRows);
  Walk(kDownload | wtAutoNextIPList);
  ASSERT_EQ(controller->reports.size(), 1u);
  EXPECT_EQ(controller->reports[0].ret, 0);
  EXPECT_EQ(CountOf(controller->reports[0].id, ";"), 2u);
  EXPECT_EQ(Query("SELECT CountryCode FROM CaseInfo WHERE IPNO = 'CN2'"), "NULL");
  EXPECT_EQ(browser->Clicks().size(), 1u);
  const std::string log = EngineLog();
  EXPECT_NE(log.find("GetIPList_ResultList"), std::string::npos);
  EXPECT_NE(log.find("clsTestServer"), std::string::npos);
}

TEST_P(ListWalkTest, PacingWaitsTheIntervalSinceTheLastClick) {
  struct Step {
    const char* interval;
    int advanceMs;  // time passing before the walk
    uint32_t sleptMs;
  };
  const Step steps[] = {
      {"3000", 500, 3000},  // the first click of the walker waits the whole interval
      {"3000", 1200, 1800},
      {"3000", 5000, 0},
      {"", 0, 0},  // no interval, no wait
      {"2999.5", 0, 3000},  // rounded half to even
      {"soon", 0, 0},       // no number: logged, clicked without a wait
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.interval);
    s().g_Site->SetPageInterval(step.interval);
    clock.Advance(std::chrono::milliseconds(step.advanceMs));
    ShowPage(kThreeRows);
    const size_t clicks = browser->Clicks().size();
    const uint32_t before = clock.TickCount();
    Walk(kDownload | wtAutoNextIPList);
    EXPECT_EQ(clock.TickCount() - before, step.sleptMs);
    EXPECT_EQ(browser->Clicks().size(), clicks + 1);
  }
  const std::string log = EngineLog();
  EXPECT_NE(log.find("clsTestServer:GetIPList_ResultList:Sleep3000"), std::string::npos);
  EXPECT_NE(log.find("clsTestServer:Alink.Click dic.Count:0, g_Site.PageInterval:3000"), std::string::npos);
  EXPECT_NE(log.find("clsTestServer:Before Alink.Click:g_lngWorkType"), std::string::npos);
}

// The bound counts the pages read for one query, the first one too: a
// bound of 3 reads three pages and clicks twice, as the case walks count.
TEST_P(ListWalkTest, StopsClickingAtThePageBound) {
  Exec("UPDATE SystemConfig SET Value = '3' WHERE NameE = 'ListPageBound'");
  korm::dal::ThreadState().g_SystemConfigCache.reset();  // read the setting again
  const auto takeBound = [&] {
    return std::exchange(s().listBoundReached, 0);
  };
  for (int page = 0; page < 2; ++page) {
    ShowPage(kThreeRows);
    Walk(kDownload | wtAutoNextIPList);
    EXPECT_EQ(takeBound(), 0) << page;
  }
  EXPECT_EQ(browser->Clicks().size(), 2u);
  // The third page has a next page the bound leaves unread: told to the host.
  ShowPage(kThreeRows);
  Walk(kDownload | wtAutoNextIPList);
  EXPECT_EQ(browser->Clicks().size(), 2u);
  EXPECT_EQ(takeBound(), 3);
  EXPECT_NE(EngineLog().find("Page bound reached:3"), std::string::npos);
  // Another query starts counting again.
  s().g_strQueryOrIPID = adaptertest::kRootQuery;
  ShowPage(kThreeRows);
  Walk(kDownload | wtAutoNextIPList);
  EXPECT_EQ(browser->Clicks().size(), 3u);
  EXPECT_EQ(takeBound(), 0);
}

TEST_P(ListWalkTest, SinglePageStoresItsCase) {
  adapters::DetailSite detail;
  detail.className = "clsTestServer";
  detail.number = [](const html::Document& d) {
    const auto number = d.GetElementById("no");
    if (!number) com::Raise(com::kErrObjectNotSet, "test");
    return number->InnerText();
  };
  detail.columns = {[](ListedRow& r) { r.tmpP.SetPubNO(r.number); }};
  ShowPage("<html><body><p id=\"no\">US7654321</p></body></html>", "/detail");
  s().g_lngWorkType = kDownload;
  adapters::WalkDetail(detail);
  ASSERT_EQ(controller->reports.size(), 1u);
  EXPECT_EQ(s().g_ret, wtGetIPList);
  EXPECT_EQ(Query("SELECT PubNO, DownloadStatusID FROM CaseInfo WHERE IPNO = 'US7654321'"), "US7654321|0");
  EXPECT_NE(EngineLog().find("clsTestServer:GetIPList_Detail:g_lngWorkType"), std::string::npos);

  // A page without its number stores nothing and reports nothing.
  controller->reports.clear();
  ShowPage("<html><body></body></html>", "/detail");
  adapters::WalkDetail(detail);
  EXPECT_TRUE(controller->reports.empty());
  EXPECT_EQ(s().g_ret, 0);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, ListWalkTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
