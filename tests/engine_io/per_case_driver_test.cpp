// The per-case driver on one adapter thread, with a real SQLite application
// database, a loopback site and a scripted adapter called in place: the order
// of the work items, the final status and error text, the numbering, the
// save, the final report and the pause between cases.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bll/bll_main.h"
#include "bll/enums.h"
#include "engine/controller/site_server.h"
#include "engine/controller/work_bookkeeping.h"
#include "engine/runtime/adapter_state.h"
#include "engine/runtime/fetch.h"
#include "engine/runtime/mod_common.h"
#include "engine/runtime/per_case_driver.h"
#include "platform/apartment/scoped_apartment.h"
#include "platform/text/utf16.h"
#include "tests/bll/bll_world.h"
#include "tests/support/stub_site_server.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/log_file.h"

namespace {

using namespace std::chrono_literals;
using brivo::CaseInfo;
namespace mc = brivo::modCommon;

const std::string kCase = "{CA5E0000-0000-0000-0000-000000000001}";
const std::string kOther = "{CA5E0000-0000-0000-0000-000000000002}";

// One report as the controller side saw it.
struct ReportSeen {
  int32_t site;
  std::string id;
  int32_t ret;
  int32_t workType;
  std::string status;
};

// Stands for the worker (or a parent adapter): records every report and
// answers through a script; by default it lets the work go on.
class RecordingTarget : public brivo::clsReportTarget {
 public:
  std::string TypeName() const override { return "clsWorkerController"; }
  void Report(int32_t lngSite, const std::string& strIPDicOrIPID, int32_t lngRet, int32_t& lngWorkType,
              const std::string& strStatus) override {
    reports.push_back(ReportSeen{lngSite, strIPDicOrIPID, lngRet, lngWorkType, strStatus});
    if (answer) answer(reports.back(), lngWorkType);
  }
  std::vector<ReportSeen> Finals() const {
    std::vector<ReportSeen> finals;
    for (const auto& r : reports)
      if (r.workType != brivo::wtReportStatus) finals.push_back(r);
    return finals;
  }
  std::vector<ReportSeen> reports;
  std::function<void(const ReportSeen&, int32_t&)> answer;
};

// A site adapter whose members are scripted: by default each work member
// marks its bit done; the base page is fetched from the loopback site.
class ScriptedAdapter : public testsupport::StubSiteServer {
 public:
  std::optional<bool> GetBasePage() override {
    ++basePages;
    return mc::GetHtmlPage(baseUrl, "GET", "", "", false, nullptr, false);
  }
  std::optional<bool> GetIPUrl() override {
    ++ipUrls;
    return true;
  }
  std::optional<bool> CheckNumber() override {
    ++numberChecks;
    return false;
  }

  bool Work(int32_t bit) override {
    calls.push_back(bit);
    const auto it = members.find(bit);
    if (it != members.end()) return it->second();
    mc::SetWorkDone(bit);
    return true;
  }

  std::string baseUrl;
  int basePages = 0;
  int ipUrls = 0;
  int numberChecks = 0;
  std::vector<int32_t> calls;
  std::map<int32_t, std::function<bool()>> members;
};

class PerCaseDriverTest : public blltest::BllDbTest {
 protected:
  void SetUp() override {
    BllDbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    brivo::ResetThreadAdapterState();
    auto& s = state();
    s.g_Common = context;
    s.g_Dal = dalMain;
    s.g_DefaultDBHelper = helper;
    s.g_Bll = bllMain;
    s.g_CaseInfoDBHelper = bllMain->CaseInfoDB();
    s.g_SiteProxyDic = com::Dictionary::Create();
    s.g_WorkOrder = {brivo::wtDownBasicInf, brivo::wtDownLawStatus, brivo::wtDownFamily, brivo::wtDownCited,
                     brivo::wtDownDoc,      brivo::wtDownDocFrontPage, brivo::wtDownAbstractPic};
    mc::LoadTexts();  // the test's language file has none: each text is its key
    s.g_Controller = apt::Proxy::Of(target);
    server.On({.path = "/case"}, testsupport::Reply::Ok("<html><body>base page</body></html>"));
    adapter->baseUrl = server.Url("/case");
    InsertCase(kCase, "30", "");
    Exec("UPDATE Site SET ItemInterval = '' WHERE ID = 30");
  }
  void TearDown() override {
    brivo::ResetThreadAdapterState();
    BllDbTest::TearDown();
  }

  static brivo::AdapterState& state() { return brivo::ThreadAdapterState(); }

  // One case through the driver, as an adapter's DoWork runs it.
  void Run(const std::string& id, int32_t site, int32_t work) {
    auto& s = state();
    if (site != s.g_lngSite) s.g_Site.reset();
    s.g_lngSite = site;
    s.g_strQueryOrIPID = id;
    s.g_lngWorkType = work;
    mc::InitDoWork();
    mc::GetOneIP(*adapter);
  }
  std::string Row(const std::string& columns, const std::string& id = kCase) {
    return Query("SELECT " + columns + " FROM CaseInfo WHERE ID = '" + id + "'");
  }
  std::string EngineLog() const { return testsupport::ReadRunLog(base.path(), "BrivoServer"); }

  apt::ScopedApartment apartment;
  testsupport::FakeClock clock;
  testsupport::ScopedClock scoped{clock};
  testsupport::FixtureServer server;
  std::shared_ptr<RecordingTarget> target = std::make_shared<RecordingTarget>();
  std::shared_ptr<ScriptedAdapter> adapter = std::make_shared<ScriptedAdapter>();
};

TEST_P(PerCaseDriverTest, RunsTheRequestedItemsInTheirFixedOrderAndFinishes) {
  const int32_t work = brivo::wtDownAbstractPic | brivo::wtDownDoc | brivo::wtDownBasicInf | brivo::wtDownCited;
  Run(kCase, 30, work);

  EXPECT_EQ(adapter->calls, (std::vector<int32_t>{brivo::wtDownBasicInf, brivo::wtDownCited, brivo::wtDownDoc,
                                                  brivo::wtDownAbstractPic}));
  EXPECT_EQ(adapter->basePages, 1);
  EXPECT_EQ(Row("DownloadStatusID, IFNULL(ErrInfo, '')"), "8|");
  const auto finals = target->Finals();
  ASSERT_EQ(finals.size(), 1u);
  EXPECT_EQ(finals[0].id, kCase);
  EXPECT_EQ(finals[0].ret, work);
  // The login report, then one report per item with its work name.
  std::vector<std::string> statuses;
  for (const auto& r : target->reports)
    if (r.workType == brivo::wtReportStatus) statuses.push_back(r.status);
  EXPECT_EQ(statuses, (std::vector<std::string>{"WN_ConnectToServer", "WN_DownBasicInf", "WN_DownCited",
                                                "WN_DownDoc", "WN_DownAbstractPic"}));
  EXPECT_NE(std::get_if<html::Document>(&state().g_Doc), nullptr);
}

TEST_P(PerCaseDriverTest, TheCaseAddressIsBuiltOnlyWithoutANumberOfItsOwn) {
  struct Row {
    std::string ipno;
    bool built;
  };
  for (const Row& row : {Row{"", true}, Row{"1", true}, Row{"12", false}}) {
    Exec("UPDATE CaseInfo SET IPNO = '" + row.ipno + "', URL = '', RegNO = '7,654,321' WHERE ID = '" + kCase + "'");
    mc::InitDoWork();
    state().g_lngSite = 30;
    state().g_strQueryOrIPID = kCase;
    state().g_lngWorkType = brivo::wtDownBasicInf;
    mc::LoadCurrentIP();
    mc::GetIPUrl(*adapter);
    const std::string url = state().g_CaseInfo->URL();
    EXPECT_EQ(!url.empty(), row.built) << row.ipno << ": " << url;
  }
  // PSS, CPRS and INNOJOY build it in the adapter.
  Exec("UPDATE CaseInfo SET IPNO = '', URL = 'stored' WHERE ID = '" + kCase + "'");
  state().g_lngSite = 7;
  mc::LoadCurrentIP();
  mc::GetIPUrl(*adapter);
  EXPECT_EQ(adapter->ipUrls, 1);
  EXPECT_EQ(state().g_CaseInfo->URL(), "stored");

  // An EPO_OPS helper checks the number whether or not the address is built,
  // and answers with the check's result.
  state().g_bOtherSite = true;
  state().g_lngSite = 11;
  for (const char* ipno : {"", "EP1234567"}) {
    Exec("UPDATE CaseInfo SET IPNO = '" + std::string(ipno) + "' WHERE ID = '" + kCase + "'");
    mc::LoadCurrentIP();
    EXPECT_FALSE(mc::GetIPUrl(*adapter)) << ipno;
  }
  EXPECT_EQ(adapter->numberChecks, 2);
  EXPECT_EQ(adapter->ipUrls, 1);
}

TEST_P(PerCaseDriverTest, APauseBeforeTheSecondItemLeavesTheCasePaused) {
  target->answer = [](const ReportSeen& r, int32_t& workType) {
    if (r.status == "WN_DownLawStatus") workType = 0;
  };
  Run(kCase, 30, brivo::wtDownBasicInf | brivo::wtDownLawStatus | brivo::wtDownFamily);
  EXPECT_EQ(adapter->calls, (std::vector<int32_t>{brivo::wtDownBasicInf}));
  EXPECT_EQ(Row("DownloadStatusID"), "1");
  ASSERT_EQ(target->Finals().size(), 1u);
  EXPECT_EQ(target->Finals()[0].ret, brivo::wtDownBasicInf);
}

TEST_P(PerCaseDriverTest, AStopDuringTheDocumentFinishesTheCaseWithTheDocumentUndone) {
  adapter->members[brivo::wtDownDoc] = [] {
    // The adapter's own progress report is answered with a stop.
    return mc::ReportIPStausChanged(0, state().g_strQueryOrIPID, brivo::wtReportStatus, "50%");
  };
  target->answer = [](const ReportSeen& r, int32_t& workType) {
    if (r.status == "50%") workType = brivo::wtStopWork;
  };
  Run(kCase, 30, brivo::wtDownBasicInf | brivo::wtDownDoc | brivo::wtDownAbstractPic);
  EXPECT_EQ(adapter->calls, (std::vector<int32_t>{brivo::wtDownBasicInf, brivo::wtDownDoc}));
  EXPECT_EQ(Row("DownloadStatusID"), "8");
  ASSERT_EQ(target->Finals().size(), 1u);
  EXPECT_EQ(target->Finals()[0].ret & brivo::wtDownDoc, 0);
}

TEST_P(PerCaseDriverTest, AFailingItemEndsTheCaseAsErrorWithItsWorkName) {
  adapter->members[brivo::wtDownLawStatus] = [] {
    mc::AddErrInfo(brivo::wtDownLawStatus, "no register");
    return true;
  };
  Run(kCase, 30, brivo::wtDownBasicInf | brivo::wtDownLawStatus);
  EXPECT_EQ(Row("DownloadStatusID, ErrInfo"), "3|WN_DownLawStatus:no register\r\n");
}

TEST_P(PerCaseDriverTest, AFailedBasePageRunsNoItem) {
  server.On({.path = "/case"}, testsupport::Reply::WithStatus(503, "Service Unavailable"));
  Run(kCase, 30, brivo::wtDownBasicInf);
  EXPECT_TRUE(adapter->calls.empty());
  const std::string row = Row("DownloadStatusID, ErrInfo");
  EXPECT_EQ(row.substr(0, 2), "3|");
  EXPECT_NE(row.find("Err_DownBasicPageStatus:503;statusText:Service Unavailable\r\n"), std::string::npos) << row;
}

TEST_P(PerCaseDriverTest, ASiteWithoutBasePageFailsTheCase) {
  InsertCase(kOther, "90", "");
  Run(kOther, 90, brivo::wtDownBasicInf);
  EXPECT_TRUE(adapter->calls.empty());
  // Nothing was fetched: the failed base page is told as such, without a
  // status, not as an unexpected error of reading one.
  const std::string row = Row("DownloadStatusID, ErrInfo", kOther);
  EXPECT_EQ(row, "3|Err_DownBasicPage\r\n") << row;
  EXPECT_EQ(row.find("Err_GetOneIP"), std::string::npos) << row;
}

TEST_P(PerCaseDriverTest, ErrInfoIsCutInCharactersWithTheSiteProxyNamed) {
  // 600 CJK characters; a proxy of the site's own list is in force.
  std::string longText;
  for (int i = 0; i < 600; ++i) longText += "专";
  adapter->members[brivo::wtDownBasicInf] = [&] {
    auto& c = *state().g_CaseInfo;
    c.SetErrInfo(longText);
    state().g_strCurProxyIP = "10.0.0.9";
    state().g_strCurProxyPort = "3128";
    return true;
  };
  Run(kCase, 30, brivo::wtDownBasicInf);
  const std::string errInfo = Query("SELECT ErrInfo FROM CaseInfo WHERE ID = '" + kCase + "'");
  const std::string expected = longText.substr(0, 450 * 3) + "\r\nProxy:10.0.0.9:3128\r\n";
  EXPECT_EQ(text::Utf16Length(errInfo), 450u + 2 + 21);
  EXPECT_EQ(errInfo, expected);

  // Without a site proxy the text is cut at 500 characters.
  state().g_strCurProxyIP.clear();
  adapter->members[brivo::wtDownBasicInf] = [&] {
    state().g_CaseInfo->SetErrInfo(longText);
    return true;
  };
  Run(kCase, 30, brivo::wtDownBasicInf);
  EXPECT_EQ(Query("SELECT ErrInfo FROM CaseInfo WHERE ID = '" + kCase + "'"), longText.substr(0, 500 * 3));
}

TEST_P(PerCaseDriverTest, AProxyNoteFollowsATextOfUpTo450CharactersUncut) {
  // Three bytes a character: over 450 bytes, not over 450 characters.
  for (const int length : {151, 450}) {
    SCOPED_TRACE(length);
    std::string text;
    for (int i = 0; i < length; ++i) text += "专";
    adapter->members[brivo::wtDownBasicInf] = [&] {
      state().g_CaseInfo->SetErrInfo(text);
      state().g_strCurProxyIP = "10.0.0.9";
      state().g_strCurProxyPort = "3128";
      return true;
    };
    Run(kCase, 30, brivo::wtDownBasicInf);
    EXPECT_EQ(Row("DownloadStatusID, ErrInfo"), "3|" + text + "Proxy:10.0.0.9:3128\r\n");
  }
}

TEST_P(PerCaseDriverTest, FinishedCasesGetTheirNumberAndUnfinishedOnesLoseTheirAddress) {
  Exec("UPDATE CaseInfo SET RegNO = '7,654,321', URL = 'u' WHERE ID = '" + kCase + "'");
  Run(kCase, 30, brivo::wtDownBasicInf);
  EXPECT_EQ(Row("DownloadStatusID, IPNO"), "8|7654321");

  InsertCase(kOther, "30", "");
  adapter->members[brivo::wtDownBasicInf] = [] { return true; };  // not done
  Run(kOther, 30, brivo::wtDownBasicInf);
  EXPECT_EQ(Row("DownloadStatusID, IFNULL(IPNO, ''), IFNULL(URL, '')", kOther), "3||");
}

// Work items none of which the site's cases have (the coded XML on a site
// other than CNIPRV1) run nothing: the case is not finished and gets no
// number, and a later run with an item of the site downloads it.
TEST_P(PerCaseDriverTest, ACaseOnWhichNoWorkItemRanIsNotFinished) {
  Exec("UPDATE CaseInfo SET RegNO = '7,654,321', URL = '' WHERE ID = '" + kCase + "'");
  Run(kCase, 30, brivo::wtDownXmlDoc);
  EXPECT_TRUE(adapter->calls.empty());
  EXPECT_EQ(adapter->basePages, 0);
  EXPECT_EQ(server.RequestCount(), 0u);
  EXPECT_EQ(Row("DownloadStatusID, IFNULL(IPNO, '')"), "3|");
  EXPECT_NE(EngineLog().find("offers;ID:" + kCase), std::string::npos) << EngineLog();
  ASSERT_EQ(target->Finals().size(), 1u);

  Run(kCase, 30, brivo::wtDownBasicInf);
  EXPECT_EQ(adapter->calls, std::vector<int32_t>{brivo::wtDownBasicInf});
  EXPECT_EQ(adapter->basePages, 1);
  EXPECT_EQ(Row("DownloadStatusID, IPNO"), "8|7654321");
}

TEST_P(PerCaseDriverTest, AnErrorBeforeTheSaveStillSavesAndReports) {
  // An INNOJOY address that repeats a name cannot be read for the number.
  InsertCase(kOther, "252", "");
  Exec("UPDATE CaseInfo SET URL = 'dn=1&dn=2&db=x' WHERE ID = '" + kOther + "'");
  adapter->members[brivo::wtDownBasicInf] = [] {
    mc::SetWorkDone(brivo::wtDownBasicInf);
    state().g_CaseInfo->SetName("parsed");
    return true;
  };
  Run(kOther, 252, brivo::wtDownBasicInf);
  EXPECT_EQ(Row("DownloadStatusID, Name", kOther), "8|parsed");
  EXPECT_EQ(target->Finals().size(), 1u);
  EXPECT_NE(EngineLog().find("FinishIP"), std::string::npos);
}

TEST_P(PerCaseDriverTest, ACaseThatCannotBeReadKeepsNothingOfThePreviousCase) {
  Exec("UPDATE CaseInfo SET Name = 'first', AppNO = 'CN1' WHERE ID = '" + kCase + "'");
  Run(kCase, 30, brivo::wtDownBasicInf);
  ASSERT_EQ(state().g_CaseInfo->Name(), "first");

  const std::string missing = "{CA5E0000-0000-0000-0000-0000000000FF}";
  Run(missing, 30, brivo::wtDownBasicInf);
  EXPECT_TRUE(adapter->calls.size() == 1) << "no item runs for an unread case";
  EXPECT_EQ(state().g_CaseInfo->ID(), missing);
  EXPECT_EQ(state().g_CaseInfo->Name(), "");
  EXPECT_EQ(state().g_CaseInfo->AppNO(), "");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM CaseInfo WHERE ID = '" + missing + "'"), "0");
  EXPECT_EQ(Row("Name, AppNO"), "first|CN1");
  ASSERT_EQ(target->Finals().size(), 2u);
  EXPECT_NE(target->Finals()[1].ret & brivo::wtFailedSaveIP, 0);
}

TEST_P(PerCaseDriverTest, ACaseWhoseObjectCannotBeMadeTouchesNoOtherRowAndReportsAFailedSave) {
  Run(kCase, 30, brivo::wtDownBasicInf);
  ASSERT_EQ(Row("DownloadStatusID"), "8");

  // Without the business rules no case object can be made for the next case.
  const auto bll = state().g_Bll;
  state().g_Bll.reset();
  InsertCase(kOther, "30", "");
  Run(kOther, 30, brivo::wtDownBasicInf);
  state().g_Bll = bll;
  EXPECT_EQ(Row("DownloadStatusID, IFNULL(ErrInfo, '')"), "8|") << "the previous case's row is untouched";
  const auto finals = target->Finals();
  ASSERT_EQ(finals.size(), 2u);
  EXPECT_EQ(finals[1].id, kOther);
  EXPECT_NE(finals[1].ret & brivo::wtFailedSaveIP, 0);
  EXPECT_EQ(Row("IFNULL(DownloadStatusID, '')", kOther), "");
}

TEST_P(PerCaseDriverTest, TheSitePauseCountsTheTimeSinceThePreviousCase) {
  Exec("UPDATE Site SET ItemInterval = '3000' WHERE ID = 30");
  struct Step {
    std::chrono::milliseconds caseTakes;
    long long sleeps;
  };
  // The first case sleeps the whole interval; later ones the rest of it.
  adapter->members[brivo::wtDownBasicInf] = [&] {
    mc::SetWorkDone(brivo::wtDownBasicInf);
    return true;
  };
  std::chrono::milliseconds takes{0};
  adapter->members[brivo::wtDownBasicInf] = [&] {
    clock.Advance(takes);
    mc::SetWorkDone(brivo::wtDownBasicInf);
    return true;
  };
  for (const Step& step : {Step{0ms, 3000}, Step{1200ms, 1800}, Step{3500ms, 0}}) {
    takes = step.caseTakes;
    const auto before = clock.Now();
    Run(kCase, 30, brivo::wtDownBasicInf);
    const auto slept = std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now() - before) - takes;
    EXPECT_EQ(slept.count(), step.sleeps);
  }
  // Not a number: no pause.
  Exec("UPDATE Site SET ItemInterval = 'soon' WHERE ID = 30");
  state().g_Site.reset();
  takes = 0ms;
  const auto before = clock.Now();
  Run(kCase, 30, brivo::wtDownBasicInf);
  EXPECT_EQ(clock.Now(), before);
}

TEST_P(PerCaseDriverTest, AHelperReportsItsFileStatusesToItsParentInsteadOfSaving) {
  state().g_bOtherSite = true;
  adapter->members[brivo::wtDownDoc] = [] {
    state().g_CaseInfo->SetDocStatusID("3");
    return true;
  };
  adapter->members[brivo::wtDownDocFrontPage] = [] {
    state().g_CaseInfo->SetDocFStatusID("2");
    mc::SetWorkDone(brivo::wtDownDocFrontPage);
    return true;
  };
  Run(kCase, 30, brivo::wtDownDoc | brivo::wtDownDocFrontPage);
  const auto finals = target->Finals();
  ASSERT_EQ(finals.size(), 1u);
  EXPECT_EQ(finals[0].site, -100);
  EXPECT_EQ(finals[0].status, "56");
  EXPECT_EQ(finals[0].ret, brivo::wtDownDocFrontPage);
  EXPECT_EQ(Row("IFNULL(DownloadStatusID, ''), IFNULL(DocStatusID, '')"), "|") << "the helper saves nothing";
}

INSTANTIATE_TEST_SUITE_P(Sqlite, PerCaseDriverTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
