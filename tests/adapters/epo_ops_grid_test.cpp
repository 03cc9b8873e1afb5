// List mode of EPO Open Patent Services: the rows of the host's grid stored
// as cases by their publication numbers, page after page with the host's
// next-page command and the site's page interval on the fake clock.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/adapter_runtime.h"
#include "tests/adapters/epo_ops_world.h"

namespace {

using namespace brivo;
using adaptertest::CountOf;
using adaptertest::kListQuery;
using Grid = testsupport::FakeHostGrid;

constexpr int32_t kListWork = wtGetIPList | wtDownBasicInf | wtAutoNextIPList;

class OpsGridTest : public adaptertest::OpsWorld {
 protected:
  void Walk(int32_t workType) {
    ThreadAdapterState().g_strQueryOrIPID = kListQuery;
    ThreadAdapterState().g_lngWorkType = workType;
    adapter->DoWork();
  }
  std::string Stored(const std::string& ipno) {
    return Query("SELECT IPNO, AppNO, Name, PubNO, DownloadStatusID, SiteID FROM CaseInfo WHERE IPNO = '" + ipno + "'");
  }
  int64_t ElapsedMs(std::chrono::system_clock::time_point since) const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now() - since).count();
  }
};

const Grid::Page kHeader = {{"Name", "AppNO", "PubNO"}};

Grid::Page GridPage(std::vector<std::vector<std::string>> rows) {
  Grid::Page page = kHeader;
  page.insert(page.end(), rows.begin(), rows.end());
  return page;
}

TEST_P(OpsGridTest, ThreeGridPagesWithPacing) {
  Grid grid({GridPage({{"Tablet with delayed release", "ep20080012345", "EP1234567"},
                       {"Steam valve ", " cn200410012345", "CN1345678"}}),
             GridPage({{"Network gateway", "EP20100190001", "  ep2345678 "}}),
             GridPage({{"Lamp", "US20110012345", "US2011012345"}, {"No number", "EP20120000001", " "}})});
  browser->SetGrid(&grid);

  auto before = clock.Now();
  Walk(kListWork);
  EXPECT_EQ(ElapsedMs(before), 1000);  // the first command waits the whole interval
  ASSERT_EQ(controller->reports.size(), 1u);
  EXPECT_EQ(controller->reports[0].ret, wtGetIPList);
  EXPECT_EQ(CountOf(controller->reports[0].id, ";"), 1u);
  EXPECT_EQ(Stored("EP1234567"), "EP1234567|EP20080012345|Tablet with delayed release|EP1234567|0|11");
  EXPECT_EQ(Stored("CN1345678"), "CN1345678|CN200410012345|Steam valve |CN1345678|0|11");
  EXPECT_EQ(browser->NextPageCommands(), 1);

  clock.Advance(std::chrono::milliseconds(400));
  before = clock.Now();
  Walk(kListWork);
  EXPECT_EQ(ElapsedMs(before), 600);  // the rest of the interval since the last command
  EXPECT_EQ(Stored("EP2345678"), "EP2345678|EP20100190001|Network gateway|EP2345678|0|11");
  EXPECT_EQ(browser->NextPageCommands(), 2);

  // A row without a number fails: the others are stored and reported as a
  // failed list, and no next page follows.
  Walk(kListWork);
  ASSERT_EQ(controller->reports.size(), 3u);
  EXPECT_EQ(controller->reports[2].ret, wtFailedGetList);
  EXPECT_EQ(controller->reports[2].id.find(';'), std::string::npos);
  EXPECT_EQ(Stored("US2011012345"), "US2011012345|US20110012345|Lamp|US2011012345|0|11");
  EXPECT_EQ(browser->NextPageCommands(), 2);
  EXPECT_NE(EngineLog().find("clsEPO_OPSServer:Save List Item Failed, AppNO:EP20120000001, PubNO: "), std::string::npos)
      << EngineLog();
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Query_CaseInfo WHERE QueryID = '" + kListQuery + "'"), "4");
}

// The grid shows the service's application numbers: a German one, which
// the service writes year first, is stored as the office prints it
// ("DE202010031234" would be the utility model DE 20 2010 031 234); a
// Korean one, written without its right, with the right its publication's
// kind code names, whatever the year and serial of each.
TEST_P(OpsGridTest, TheServicesApplicationIsStoredAsTheOneDocumentItNames) {
  Grid grid({GridPage({{"Gear", "de202010031234", "DE102020031234A1"},
                       {"Clutch", "DE201910031235", "DE102019031235A1"},
                       {"Lamp", "JP20100123456", "JP2011123456A"},
                       {"Clip", "KR20090012345", "KR20100001234U"},
                       {"Hinge", "KR20090012346", "KR20100001235A"},
                       {"Vase", "KR20090012347", "KR20100001236S"}})});
  browser->SetGrid(&grid);
  Walk(kListWork);
  EXPECT_EQ(Stored("DE102020031234A1"), "DE102020031234A1|DE102020031234|Gear|DE102020031234A1|0|11");
  EXPECT_EQ(Stored("DE102019031235A1"), "DE102019031235A1|DE102019031235|Clutch|DE102019031235A1|0|11");
  EXPECT_EQ(Stored("JP2011123456A"), "JP2011123456A|JP20100123456|Lamp|JP2011123456A|0|11");
  EXPECT_EQ(Stored("KR20100001234U"), "KR20100001234U|KR2020090012345|Clip|KR20100001234U|0|11");
  EXPECT_EQ(Stored("KR20100001235A"), "KR20100001235A|KR1020090012346|Hinge|KR20100001235A|0|11");
  EXPECT_EQ(Stored("KR20100001236S"), "KR20100001236S|KR3020090012347|Vase|KR20100001236S|0|11");
}

struct GridRow {
  const char* name;
  Grid::Page page;
  int32_t workType;
  size_t reports;
  int32_t commands;
};

TEST_P(OpsGridTest, GridOutcomes) {
  const GridRow rows[] = {
      {"a header row only: nothing stored or reported, the host still pages on", kHeader, kListWork, 0, 1},
      {"without the next-page bit: no command", GridPage({{"A", "EP1", "EP7000001"}}), wtGetIPList | wtDownBasicInf, 1,
       0},
  };
  for (const GridRow& row : rows) {
    SCOPED_TRACE(row.name);
    Grid grid({row.page, row.page});
    browser->SetGrid(&grid);
    controller->reports.clear();
    const int32_t before = browser->NextPageCommands();
    Walk(row.workType);
    EXPECT_EQ(controller->reports.size(), row.reports);
    EXPECT_EQ(browser->NextPageCommands() - before, row.commands);
  }
}

TEST_P(OpsGridTest, UnreadableHostReportsNothingAndDoesNotPageOn) {
  Grid grid({GridPage({{"A", "EP1", "EP7000001"}})});
  browser->SetGrid(&grid);
  browser->AllowReads(0);
  ThreadAdapterState().g_WebBrowserMain = {};
  Walk(kListWork);
  EXPECT_TRUE(controller->reports.empty());
  EXPECT_EQ(browser->NextPageCommands(), 0);
  EXPECT_NE(EngineLog().find("GetIPList_ResultList"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, OpsGridTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
