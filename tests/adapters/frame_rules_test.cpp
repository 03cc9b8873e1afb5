// The frame rules over the adapter classes: members a site does not offer,
// members whose site work is not built yet, the work-item trap, the
// file-status epilogues, page progress, the saved page's stop answer and
// DoWork's re-login extras per class.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "adapters/cn_database/cnipr_server.h"
#include "adapters/europe/wipo_server.h"
#include "adapters/frame/work_item.h"
#include "tests/adapters/adapter_fixture.h"

namespace {

using namespace brivo;
using adapters::FileColumn;
using adaptertest::AdapterThreadTest;
using adaptertest::CountOf;

// Joins the four file-status columns and the three data columns with bars, so one string compare
// catches a change in any of them. The error text is left out and has to be checked apart. With
// "1" in the picture column and the rest empty the result is "|1|||||".
std::string Columns(const CaseInfo& c) {
  return c.HtmlStatusID() + "|" + c.APicStatusID() + "|" + c.DocStatusID() + "|" + c.DocFStatusID() + "|" +
         c.Family() + "|" + c.Cited() + "|" + c.LawStatus();
}

// Pairs a class name that Create accepts with single work bits. Each bit picks the member to call
// and is also the argument passed to it, so the bits must not be combined in one entry.
struct ClassMembers {
  const char* className;
  std::vector<int32_t> bits;
};

// The members each site does not offer.
const ClassMembers kNotOffered[] = {
    {"clsSIPOServer", {wtDownFamily, wtDownCited}},
    {"clsWIPOServer", {wtDownLawStatus, wtDownFamily, wtDownCited}},
    {"clsDE_DPMAServer", {wtDownCited}},
    {"clsDE_DEPAServer", {wtDownCited}},
    {"clsCNIPRV1Server", {wtDownFamily, wtDownCited}},
    {"clsCPRSServer", {wtDownCited}},
    {"clsSooPATServer", {wtDownFamily, wtDownCited}},
    {"clsUS_PATFTServer", {wtDownLawStatus}},
    {"clsUS_APPFTServer", {wtDownLawStatus, wtDownCited}},
    {"clsCA_CPDServer", {wtDownFamily, wtDownCited}},
    {"clsAU_POServer", {wtDownAbstractPic, wtDownLawStatus, wtDownFamily, wtDownCited}},
    {"clsIN_POServer", {wtDownAbstractPic, wtDownFamily, wtDownCited}},
    {"clsPatentLensServer", {wtDownAbstractPic, wtDownLawStatus, wtDownFamily, wtDownCited}},
    {"clsGoogleServer", {wtDownFamily}},
    {"clsJP_IPDLServer", {wtDownFamily, wtDownCited}},
    {"clsKR_POServer", {wtDownLawStatus, wtDownFamily, wtDownCited}},
    {"clsTW_POServer", {wtDownLawStatus, wtDownFamily, wtDownCited}},
    {"clsTW_POENServer", {wtDownLawStatus, wtDownFamily, wtDownCited}},
    {"clsHK_POServer", {wtDownAbstractPic, wtDownFamily, wtDownCited}},
};

// A member that is not offered has to count as done without leaving an error or altering a column.
// Each bit is called twice on the same adapter, first requested and then not, so both paths are
// covered.
TEST_F(AdapterThreadTest, NotOfferedMembersMarkTheirBitDoneAndTouchNothing) {
  for (const ClassMembers& row : kNotOffered) {
    const auto adapter = Create(row.className);
    ASSERT_TRUE(adapter) << row.className;
    for (const int32_t bit : row.bits) {
      SCOPED_TRACE(std::string(row.className) + " bit " + std::to_string(bit));
      currentCase().SetErrInfo("");
      // A value is put in the picture column so that a member which clears or overwrites it shows
      // up in the compare; with an empty column a clearing would go unnoticed.
      currentCase().SetAPicStatusID("1");
      const std::string before = Columns(currentCase());
      state().g_lngWorkType = bit;
      state().g_ret = 0;
      EXPECT_TRUE(adaptertest::CallDownMember(*adapter, bit, bit));
      // Tests for equality, not for a set bit, so a member that also marks another item fails
      // here.
      EXPECT_EQ(state().g_ret, bit);
      EXPECT_EQ(currentCase().ErrInfo(), "");
      EXPECT_EQ(Columns(currentCase()), before);

      // Not asked for: nothing changes.
      state().g_lngWorkType = 0;
      // Without this reset the bit set by the first call would still be there and the check for 0
      // would fail.
      state().g_ret = 0;
      EXPECT_TRUE(adaptertest::CallDownMember(*adapter, bit, bit));
      EXPECT_EQ(state().g_ret, 0);
    }
  }
}

struct PendingRow {
  // The work type requested for the row. It may carry wtSaveHtmlPage as well, which the test
  // strips before it picks the member.
  int32_t bit;
  const char* member;
  std::string columns;  // HtmlStatusID|APicStatusID|DocStatusID|DocFStatusID afterwards
  int downloadTexts;    // Err_Download lines
};

// A class whose members have no site work of their own.
const adapters::AdapterClass kUnbuiltClass{"clsUnbuiltServer", 0, adapters::ReLogin::kFlagOnly, 0, {}};

// Members without site work fail their item.
const PendingRow kPending[] = {
    {wtDownBasicInf | wtSaveHtmlPage, "DownBasicInf", "3|||", 0},
    {wtDownLawStatus, "DownLawStatus", "|||", 0},
    {wtDownAbstractPic, "DownAbstractPic", "|3||", 1},
    {wtDownDoc, "DownDoc", "||3|", 1},
    {wtDownDocFrontPage, "DownDocFrontPage", "|||3", 1},
};

// Runs each member straight on the base class. The member returns true, so the run can go on, but
// its bit must stay unset and the case must carry the reason.
TEST_F(AdapterThreadTest, MembersOfLaterSiteWorkNeverReportSuccess) {
  for (const PendingRow& row : kPending) {
    SCOPED_TRACE(row.member);
    const auto adapter = std::make_shared<adapters::SiteServerBase>(kUnbuiltClass);
    // A new case for each row keeps the columns and error text of one row from leaking into the
    // next.
    state().g_CaseInfo = std::make_shared<CaseInfo>();
    currentCase().SetID("{00000000-0000-0000-0000-00000000000A}");
    state().g_lngWorkType = row.bit;
    state().g_ret = 0;
    // The member is called with its own bit alone, while g_lngWorkType still holds both. For the
    // first row that leaves wtDownBasicInf here, and the requested wtSaveHtmlPage is what lets the
    // HTML column turn to "3".
    const int32_t memberBit = row.bit & ~wtSaveHtmlPage;
    EXPECT_TRUE(adaptertest::CallDownMember(*adapter, memberBit, memberBit));
    EXPECT_EQ(state().g_ret & memberBit, 0);
    const CaseInfo& c = currentCase();
    // For DownDoc only the third column is set, which gives "||3|". Law status has no file column,
    // so its row stays at "|||".
    EXPECT_EQ(c.HtmlStatusID() + "|" + c.APicStatusID() + "|" + c.DocStatusID() + "|" + c.DocFStatusID(),
              row.columns);
    EXPECT_NE(c.ErrInfo().find(std::string(row.member) + " of clsUnbuiltServer is not available yet"),
              std::string::npos)
        << c.ErrInfo();
    // The HTML row expects 0: a failed page gets its "3" but no download text, unlike the picture,
    // document and front page.
    EXPECT_EQ(CountOf(c.ErrInfo(), "[Err_Download]"), static_cast<size_t>(row.downloadTexts));
  }
}

// Unlike the members in kNotOffered, this one does write its column: "2" goes in, the bit is
// marked done and no error is recorded.
TEST_F(AdapterThreadTest, IndianFrontPageIsNoneOffered) {
  const auto adapter = Create("clsIN_POServer");
  state().g_lngWorkType = wtDownDocFrontPage;
  EXPECT_TRUE(adapter->DownDocFrontPage(wtDownDocFrontPage));
  EXPECT_EQ(state().g_ret, wtDownDocFrontPage);
  EXPECT_EQ(currentCase().DocFStatusID(), "2");
  EXPECT_EQ(currentCase().ErrInfo(), "");
}

struct EpilogueRow {
  FileColumn column;
  // Becomes g_lngWorkType for the row; 0 means that the item was not asked for.
  int32_t requested;
  std::string before;  // the column before
  std::string after;
  int downloadTexts;
};

// The returned reference is to scratch, not to the case, so writing through it changes nothing in
// the case and it is valid only as long as scratch lives. kNone gives an empty text.
std::string& ColumnText(CaseInfo& c, FileColumn column, std::string& scratch) {
  switch (column) {
    case FileColumn::kHtml: scratch = c.HtmlStatusID(); break;
    case FileColumn::kPicture: scratch = c.APicStatusID(); break;
    case FileColumn::kDocument: scratch = c.DocStatusID(); break;
    case FileColumn::kFrontPage: scratch = c.DocFStatusID(); break;
    case FileColumn::kNone: scratch.clear(); break;
  }
  return scratch;
}

// Counterpart of ColumnText for setting up a row; kNone has no column, so the value is dropped.
void SetColumnText(CaseInfo& c, FileColumn column, const std::string& value) {
  switch (column) {
    case FileColumn::kHtml: c.SetHtmlStatusID(value); break;
    case FileColumn::kPicture: c.SetAPicStatusID(value); break;
    case FileColumn::kDocument: c.SetDocStatusID(value); break;
    case FileColumn::kFrontPage: c.SetDocFStatusID(value); break;
    case FileColumn::kNone: break;
  }
}

// The body does nothing, so a requested item is still undone when the epilogue looks at it. A
// column already at "3" gets no second download text, while "1" is replaced by "3". The HTML
// column is marked only if wtSaveHtmlPage was requested too.
TEST_F(AdapterThreadTest, EpiloguesMarkAnUndoneFileItemOnce) {
  const EpilogueRow rows[] = {
      {FileColumn::kPicture, wtDownAbstractPic, "", "3", 1},
      {FileColumn::kPicture, wtDownAbstractPic, "3", "3", 0},
      {FileColumn::kPicture, 0, "", "", 0},  // not asked for: counts as done
      {FileColumn::kDocument, wtDownDoc, "1", "3", 1},
      {FileColumn::kFrontPage, wtDownDocFrontPage, "", "3", 1},
      {FileColumn::kHtml, wtDownBasicInf | wtSaveHtmlPage, "", "3", 0},
      {FileColumn::kHtml, wtDownBasicInf, "", "", 0},
  };
  // Indexed by the numeric value of FileColumn, so the order must match the enum: none, HTML,
  // picture, document, front page. Reordering the enum without this array would run rows under the
  // wrong bit.
  const int32_t bitOf[] = {0, wtDownBasicInf, wtDownAbstractPic, wtDownDoc, wtDownDocFrontPage};
  for (const EpilogueRow& row : rows) {
    SCOPED_TRACE(std::to_string(static_cast<int>(row.column)) + " before '" + row.before + "'");
    currentCase().SetErrInfo("");
    // All rows share one case, so the column is set each time, even to empty; otherwise the "3"
    // from the row before would remain.
    SetColumnText(currentCase(), row.column, row.before);
    state().g_lngWorkType = row.requested;
    state().g_ret = 0;
    const int32_t bit = bitOf[static_cast<int>(row.column)];
    EXPECT_TRUE(adapters::RunWorkItem("clsTest", "DownTest", bit, row.column, [](bool&) {}));
    std::string scratch;
    EXPECT_EQ(ColumnText(currentCase(), row.column, scratch), row.after);
    EXPECT_EQ(CountOf(currentCase().ErrInfo(), "[Err_Download]"), static_cast<size_t>(row.downloadTexts));
  }
}

// An exception from the body must not leave RunWorkItem. Its description is stored under the name
// of the work bit, and the call still returns true so that the next item can run.
TEST_F(AdapterThreadTest, TrapRecordsTheErrorUnderTheBitAndGoesOn) {
  struct Row {
    std::function<void(bool&)> body;
    std::string errInfo;
  };
  // One row for a COM error and one for a plain standard exception, since both have to end in the
  // same text format. Only the description is kept: neither the error number nor "x" appears in
  // the expected text.
  const Row rows[] = {
      {[](bool&) { com::Raise(com::kErrSubscriptOutOfRange, "x", "no such row"); },
       "[WN_DownLawStatus]:no such row\r\n"},
      {[](bool&) { throw std::runtime_error("bad page"); }, "[WN_DownLawStatus]:bad page\r\n"},
  };
  for (const Row& row : rows) {
    currentCase().SetErrInfo("");
    state().g_lngWorkType = wtDownLawStatus;
    // With kNone no file column is involved, so no download text follows and the error text can be
    // compared whole.
    EXPECT_TRUE(adapters::RunWorkItem("clsKR_POServer", "DownLawStatus", wtDownLawStatus, FileColumn::kNone, row.body));
    EXPECT_EQ(currentCase().ErrInfo(), row.errInfo);
  }
  // Read once after both rows, so this shows that the member and class names were logged, not that
  // each row logged them.
  const std::string log = Log();
  EXPECT_NE(log.find("DownLawStatus"), std::string::npos);
  EXPECT_NE(log.find("clsKR_POServer"), std::string::npos);
}

// The two calls append to one error text in call order, each entry ending in a line break. The
// entry is named after the bit passed in, not after everything requested.
TEST_F(AdapterThreadTest, ParsingFormatAndFailedFetchTexts) {
  state().g_lngWorkType = wtDownBasicInf | wtDownFamily;
  adapters::ParsingFormat(wtDownBasicInf, "DownBasicInf", "clsSooPATServer");
  adapters::FetchFailed(wtDownFamily);
  EXPECT_EQ(currentCase().ErrInfo(),
            "[WN_DownBasicInf]:[Err_ParsingFormat]\r\n[WN_DownFamily]:[Err_GetPageDataSend]\r\n");
  const std::string log = Log();
  EXPECT_NE(log.find("ID:" + currentCase().ID()), std::string::npos);
  EXPECT_NE(log.find("clsSooPATServer"), std::string::npos);
}

// Every item's parsing line names the case, unless the site says its line has no ID.
TEST_F(AdapterThreadTest, ParsingFormatLineNamesTheCase) {
  const struct {
    int32_t bit;
    const char* member;
    bool withId;
  } rows[] = {
      {wtDownLawStatus, "DownLawStatus", true},
      {wtDownCited, "DownDownPatentCiting", true},
      {wtDownAbstractPic, "DownAbstractPic", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.member);
    // The log grows over the rows. Cutting it at the earlier length leaves only what this row
    // wrote, so a case ID logged by a previous row cannot affect the result.
    const std::size_t before = Log().size();
    state().g_lngWorkType = row.bit;
    adapters::ParsingFormat(row.bit, row.member, "clsPSSServer", row.withId);
    const std::string line = Log().substr(before);
    EXPECT_NE(line.find(row.member), std::string::npos) << line;
    // Compares in both directions: the ID must be present when withId is true and absent when it
    // is false.
    EXPECT_EQ(line.find("ID:" + currentCase().ID()) != std::string::npos, row.withId) << line;
  }
}

TEST_F(AdapterThreadTest, PageProgressNamesTheWorkAndThePage) {
  state().g_lngWorkType = wtDownDoc;
  EXPECT_TRUE(adapters::ReportPageProgress(wtDownDoc, 3, 12));
  // An ASSERT, because the lines below index the first report and must not run on an empty list.
  ASSERT_EQ(controller->reports.size(), 1u);
  EXPECT_EQ(controller->reports[0].status, "[WN_DownDoc]:3/12");
  // The report goes out as a status message; the actual work shows only in the text, here
  // "[WN_DownDoc]:3/12".
  EXPECT_EQ(controller->reports[0].workType, wtReportStatus);
  EXPECT_EQ(controller->reports[0].id, currentCase().ID());

  // The controller's answer decides the return value: after a stop the call gives false, which
  // tells the caller to load no further pages.
  controller->answer = wtStopWork;
  EXPECT_FALSE(adapters::ReportPageProgress(wtDownDoc, 4, 12));
}

TEST_F(AdapterThreadTest, BasicItemEndsTheCaseWhenTheSavedPageIsStopped) {
  state().g_lngWorkType = wtDownBasicInf | wtSaveHtmlPage;
  controller->answer = wtStopWork;
  EXPECT_FALSE(adapters::FinishBasicInf(wtDownBasicInf));
  // The bit is set even though the call returned false: the item itself is done, and only the rest
  // of the case is given up.
  EXPECT_EQ(state().g_ret & wtDownBasicInf, wtDownBasicInf);
  ASSERT_EQ(controller->reports.size(), 1u);
  EXPECT_EQ(controller->reports[0].status, "[WN_SaveHtmlPage]");

  // Without the saved page the item only marks its bit.
  controller->reports.clear();
  // The controller still answers with a stop here, so the true result shows that it is not
  // consulted when the page is not saved.
  state().g_lngWorkType = wtDownBasicInf;
  state().g_ret = 0;
  EXPECT_TRUE(adapters::FinishBasicInf(wtDownBasicInf));
  EXPECT_TRUE(controller->reports.empty());
}

// Gives the tests the re-login flags the site work sets.
struct WipoProbe : adapters::clsWIPOServer {
  void Renew() { m_bRenewSession = true; }
  // Lets the test see that DoWork has used up the flag.
  bool Renewing() const { return m_bRenewSession; }
};
struct CniprProbe : adapters::clsCNIPRServer {
  void NeedLogin() { m_bNeedReLogin = true; }
};

struct ReLoginRow {
  // A class name for Create, or one of two labels that make the test build a probe with its flag
  // already set.
  const char* className;  // or "WIPO renew", "CNIPR flag"
  int32_t workType;
  bool loggedIn;        // before
  bool loggedInAfter;
  // The request object and the session ID stand or fall together: true expects both unchanged,
  // false expects a null pointer and an empty ID.
  bool sessionKept;  // g_Http and g_strSessionID survive
};

// Checks three outcomes per class: login and session both kept, login dropped with the session
// kept, or both dropped. A class that ignores wtNeedReLogin, such as clsCNIPRServer, needs its own
// flag to get there.
TEST_F(AdapterThreadTest, DoWorkRenewsTheSessionAsEachClassDoes) {
  const ReLoginRow rows[] = {
      {"clsEPOServer", wtNeedReLogin, true, false, false},
      {"clsDE_DPMAServer", wtNeedReLogin, true, false, true},
      {"clsPSSServer", wtNeedReLogin, true, false, false},
      {"clsEPO_OPSServer", wtNeedReLogin, true, false, false},  // logged out: token and session go
      {"clsEPO_OPSServer", 0, true, true, true},
      {"clsCNIPRServer", wtNeedReLogin, true, true, true},  // only its own flag counts
      {"CNIPR flag", 0, true, false, false},
      {"clsCNIPRV1Server", wtNeedReLogin, true, false, false},
      {"WIPO renew", 0, true, false, false},
      {"clsWIPOServer", 0, true, true, true},
      {"clsUS_PATFTServer", wtNeedReLogin, true, false, true},
      {"clsCA_CPDServer", wtNeedReLogin, true, false, true},
      {"clsAU_POServer", wtNeedReLogin, true, false, false},
      {"clsIN_POServer", wtNeedReLogin, true, false, false},
      {"clsPatentLensServer", wtNeedReLogin, true, false, false},
      {"clsGoogleServer", 0, false, false, false},  // not logged in (a proxy change): new session
      {"clsGoogleServer", 0, true, true, true},
      {"clsJP_IPDLServer", wtNeedReLogin, true, false, true},
      {"clsKR_POServer", wtNeedReLogin, true, false, false},
      {"clsTW_POServer", wtNeedReLogin, true, false, true},
      {"clsHK_POServer", wtNeedReLogin, true, false, false},
  };
  for (const ReLoginRow& row : rows) {
    SCOPED_TRACE(row.className);
    std::shared_ptr<adapters::SiteServerBase> adapter;
    const std::string name = row.className;
    if (name == "WIPO renew") {
      auto probe = std::make_shared<WipoProbe>();
      probe->Renew();
      adapter = probe;
    } else if (name == "CNIPR flag") {
      auto probe = std::make_shared<CniprProbe>();
      probe->NeedLogin();
      adapter = probe;
    } else {
      adapter = Create(name);
    }
    // List mode, so DoWork ends in the class's walker rather than a case.
    state().g_lngWorkType = wtGetIPList | row.workType;
    // Login, request object and session ID are set anew for each row, because the DoWork of the
    // row before may have cleared them.
    state().g_bLogin = row.loggedIn;
    state().g_Http = std::make_unique<http::Request>();
    state().g_strSessionID = "S1";
    try {
      // DoWork may return or throw, depending on the walker. Only the object-not-set error is
      // accepted, and the session checks below apply either way.
      adapter->DoWork();
    } catch (const com::ComError& e) {
      // A walker that finds no browser fails DoWork; the session is renewed before.
      EXPECT_EQ(e.Number(), com::kErrObjectNotSet);
    }
    EXPECT_EQ(state().g_bLogin, row.loggedInAfter);
    EXPECT_EQ(state().g_Http != nullptr, row.sessionKept);
    EXPECT_EQ(state().g_strSessionID, row.sessionKept ? "S1" : "");
    if (name == "WIPO renew") {
      // The cast is valid because this label always builds a WipoProbe. The flag must be cleared
      // by DoWork, or each later run would renew the session again.
      EXPECT_FALSE(std::static_pointer_cast<WipoProbe>(adapter)->Renewing());
    }
  }
}

// The same adapter is run twice, and the count has to reach 2 even if the walker throws, so
// counting must not depend on DoWork returning normally.
TEST_F(AdapterThreadTest, DoWorkCountsItsRuns) {
  const auto adapter = Create("clsDE_DPMAServer");
  state().g_lngWorkType = wtGetIPList;
  for (int run = 0; run < 2; ++run) {
    try {
      adapter->DoWork();
    } catch (const com::ComError& e) {
      // Without a host browser the walker stops at once; the run still counts.
      EXPECT_EQ(e.Number(), com::kErrObjectNotSet);
    }
  }
  EXPECT_EQ(adapter->DoWorkCount(), 2);
}

// g_Doc holds one page at a time, and each reader accepts only its own kind. An empty holder and a
// page of the other kind both raise an error instead of giving an unusable document.
TEST_F(AdapterThreadTest, PageDocumentIsReadAsItsKind) {
  EXPECT_THROW(modCommon::HtmlDoc(), com::ComError);  // none made yet
  state().g_Doc = xml::Document();
  EXPECT_NO_THROW(modCommon::XmlDoc());
  // A try block is used in place of EXPECT_THROW so that the error number can be checked too;
  // ADD_FAILURE covers the case where nothing is thrown.
  try {
    modCommon::HtmlDoc();
    ADD_FAILURE() << "an XML page read as HTML";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.Number(), com::kErrObjectNotSet);
  }
  // Assigning the HTML document replaces the XML one, so the two readers now swap results.
  state().g_Doc = html::Document();
  EXPECT_NO_THROW(modCommon::HtmlDoc());
  EXPECT_THROW(modCommon::XmlDoc(), com::ComError);
}

}  // namespace
