// Work bookkeeping of an adapter thread and the reports of an other-site helper.

#include <gtest/gtest.h>

#include <functional>

#include "bll/enums.h"
#include "engine/controller/other_site.h"
#include "engine/controller/site_server.h"
#include "engine/controller/work_bookkeeping.h"
#include "engine/runtime/adapter_state.h"
#include "platform/apartment/scoped_apartment.h"
#include "platform/com/error.h"

namespace {

using namespace brivo;

// The controller side of the reports: records them and answers as told.
class AnsweringTarget : public clsReportTarget {
 public:
  void Report(int32_t lngSite, const std::string& strIPDicOrIPID, int32_t lngRet, int32_t& lngWorkType,
              const std::string& strStatus) override {
    reports.push_back(std::to_string(lngSite) + "|" + strIPDicOrIPID + "|" + std::to_string(lngRet) + "|" +
                      std::to_string(lngWorkType) + "|" + strStatus);
    if (lngWorkType == wtReportStatus) lngWorkType = answer;
  }
  int32_t answer = wtReportStatus;
  std::vector<std::string> reports;
};

class BookkeepingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetThreadAdapterState();
    auto& s = ThreadAdapterState();
    s.g_CaseInfo = std::make_shared<CaseInfo>();
    s.g_Controller = apt::Proxy::Of(target);
    s.g_lngSite = 2;
    s.g_strQueryOrIPID = "case1";
    s.WN_DownDoc = "Doc";
    s.WN_DownDocFrontPage = "Front";
    s.WN_DownAbstractPic = "Pic";
    s.Err_Download = "failed";
  }
  void TearDown() override { ResetThreadAdapterState(); }
  static std::string Column(const char* name) {
    return ThreadAdapterState().g_CaseInfo->getValueByAttribute(name).ToString();
  }

  apt::ScopedApartment apartment;
  std::shared_ptr<AnsweringTarget> target = std::make_shared<AnsweringTarget>();
};

TEST_F(BookkeepingTest, OnlyRequestedWorkIsRecorded) {
  auto& s = ThreadAdapterState();
  s.g_lngWorkType = wtDownDoc;
  modCommon::AddErrInfo(wtDownDocFrontPage, "ignored");
  EXPECT_EQ(Column("ErrInfo"), "");
  modCommon::AddErrInfo(wtDownDoc, "no file");
  EXPECT_EQ(Column("ErrInfo"), "Doc:no file\r\n");
  EXPECT_TRUE(modCommon::IsWorkDone(wtDownDocFrontPage));  // not requested
  EXPECT_FALSE(modCommon::IsWorkDone(wtDownDoc));
  modCommon::SetWorkDone(wtDownDoc | wtDownDocFrontPage);
  EXPECT_EQ(s.g_ret, wtDownDoc);
  EXPECT_TRUE(modCommon::IsWorkDone(wtDownDoc));
  EXPECT_EQ(modCommon::GetWorkName(wtDownDoc), "Doc");
  EXPECT_EQ(modCommon::GetWorkName(2), "");
}

TEST_F(BookkeepingTest, StatusReportAnswersReachTheWorkBits) {
  struct Case {
    int32_t answer;
    bool goesOn;
    int32_t workAfter;
  };
  const Case cases[] = {{wtReportStatus, true, wtDownDoc}, {0, false, 0}, {wtStopWork, false, wtStopWork}};
  for (const auto& c : cases) {
    auto& s = ThreadAdapterState();
    s.g_lngWorkType = wtDownDoc;
    target->answer = c.answer;
    EXPECT_EQ(modCommon::ReportIPStausChanged(0, "case1", wtReportStatus, "WN"), c.goesOn) << c.answer;
    EXPECT_EQ(s.g_lngWorkType, c.workAfter) << c.answer;
    EXPECT_EQ(modCommon::IsWorkStopped(), !c.goesOn);
  }
  EXPECT_EQ(target->reports.back(), "2|case1|0|1073741824|WN");
  target->reports.clear();
  EXPECT_FALSE(modCommon::ReportIPStausChanged(0, "", wtReportStatus, "WN"));
  EXPECT_TRUE(target->reports.empty());
}

TEST_F(BookkeepingTest, HelperFinalResultsUnpackTheFileStatuses) {
  struct Case {
    int32_t requested;
    int32_t done;
    std::string status;
    std::string pic, front, doc, errInfo;
    bool helperDone;
  };
  const int32_t all = wtDownAbstractPic | wtDownDocFrontPage | wtDownDoc;
  const Case cases[] = {
      {all, all, "22", "2", "1", "1", "", true},
      {wtDownDocFrontPage | wtDownDoc, wtDownDocFrontPage, "56", "", "2", "3", "Doc:failed\r\n", false},
      {wtDownDoc, wtDownDoc, "", "", "", "", "", true},
  };
  for (const auto& c : cases) {
    SetUp();
    auto& s = ThreadAdapterState();
    s.g_lngWorkType = wtDownBasicInf | c.requested;
    int32_t workType = c.requested;
    modCommon::OnOtherSiteReport(modCommon::kOtherSiteFinal, "case1", c.done, workType, c.status);
    EXPECT_EQ(s.g_bOtherSiteDone, c.helperDone) << c.status;
    EXPECT_EQ(s.g_ret, c.requested) << c.status;  // handed-over bits count as done
    EXPECT_EQ(Column("APicStatusID"), c.pic) << c.status;
    EXPECT_EQ(Column("DocFStatusID"), c.front) << c.status;
    EXPECT_EQ(Column("DocStatusID"), c.doc) << c.status;
    EXPECT_EQ(Column("ErrInfo"), c.errInfo) << c.status;
  }
}

// A list walk has no current case: recording against it raises 91 for the
// caller's trap instead of ending the process.
TEST_F(BookkeepingTest, WithoutACurrentCaseRecordingRaisesNinetyOne) {
  struct Case {
    const char* what;
    std::function<void()> call;
    bool raises;
  };
  const Case cases[] = {
      {"requested error", [] { modCommon::AddErrInfo(wtGetIPList, "page gone"); }, true},
      {"error of work not asked for", [] { modCommon::AddErrInfo(wtDownDoc, "ignored"); }, false},
      {"helper's final result",
       [] {
         int32_t workType = wtGetIPList;
         modCommon::OnOtherSiteReport(modCommon::kOtherSiteFinal, "x", wtGetIPList, workType, "5");
       },
       true},
      {"work done", [] { modCommon::SetWorkDone(wtGetIPList); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto& s = ThreadAdapterState();
    s.g_CaseInfo.reset();
    s.g_lngWorkType = wtGetIPList;
    if (!c.raises) {
      EXPECT_NO_THROW(c.call());
      continue;
    }
    try {
      c.call();
      ADD_FAILURE() << "no error";
    } catch (const com::ComError& e) {
      EXPECT_EQ(e.Number(), com::kErrObjectNotSet);
    }
  }
}

TEST_F(BookkeepingTest, HelperStatusReportsGoOnUnderTheParentsCase) {
  auto& s = ThreadAdapterState();
  s.g_lngWorkType = wtDownDoc;
  target->answer = 0;
  int32_t helperWork = wtReportStatus;
  modCommon::OnOtherSiteReport(11, "helper-case", 0, helperWork, "fetching");
  EXPECT_EQ(target->reports, (std::vector<std::string>{"2|case1|0|1073741824|fetching"}));
  EXPECT_EQ(s.g_lngWorkType, 0);  // the parent pauses
  EXPECT_EQ(helperWork, 0);       // and so does the helper

  // A report answered with going on leaves the helper's work as it was.
  s.g_lngWorkType = wtDownDoc;
  target->answer = wtReportStatus;
  helperWork = wtReportStatus;
  modCommon::OnOtherSiteReport(11, "helper-case", 0, helperWork, "fetching");
  EXPECT_EQ(helperWork, wtReportStatus);
  EXPECT_EQ(s.g_lngWorkType, wtDownDoc);
}

}  // namespace
