// The Google Patents adapter over its fixture case pages: both layouts read
// through the engine's per-case driver, the label table of the
// bibliographic block, the legal-event and citation tables, and the
// picture, document and front page against the loopback site.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapters/us_commonwealth/google_bibliography.h"
#include "adapters/us_commonwealth/google_sections.h"
#include "tests/adapters/case_world.h"

namespace {

using namespace brivo;
using testsupport::CommandOutput;
using testsupport::Reply;

// Every flag is a bit of one work type, so a single run is asked for all these items together and
// the case's final state has to hold for the whole set.
constexpr int32_t kAllItems = wtDownBasicInf | wtDownLawStatus | wtDownFamily | wtDownCited | wtDownDoc |
                              wtDownDocFrontPage | wtDownAbstractPic;

// Both members are bare pointers, so the text behind them must outlive the check. Literals do;
// BasePageByLayout passes errInfo.c_str(), which points into a row that lives as long as its loop.
struct ColumnValue {
  const char* column;
  const char* value;
};

// A test stores the case, registers the replies of the site, calls Run and only then reads columns
// and files. Replies registered after Run would come too late, since Run does the downloading.
class GoogleCaseTest : public adaptertest::CaseWorld {
 protected:
  // The reply is tied to the exact query as well as the path, so a page asked for in another
  // language setting would not get this fixture.
  void Serve(const std::string& number, const std::string& page) {
    site.On({.path = "/patents/" + number, .query = "cl=en&hl=en"}, Reply::Ok(Page("google/" + page)));
  }
  // A new adapter is made on each call, so the rows of a table test cannot pass on what an earlier
  // row left in its adapter. The database and the site are shared between rows.
  void Run(int32_t workType) {
    adapter = adaptertest::CreateAdapter("clsGoogleServer");
    RunCase(*adapter, workType);
  }
  // Mismatches are reported without stopping, each with its column name, so one run shows all the
  // columns that differ.
  void ExpectColumns(std::initializer_list<ColumnValue> values) {
    for (const ColumnValue& v : values) EXPECT_EQ(Column(v.column), v.value) << v.column;
  }
  // Counts by path alone, whatever the query was, over the requests the site has recorded so far
  // in the test.
  std::size_t Requests(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& r : site.Requests())
      if (r.path == path) ++n;
    return n;
  }
  std::shared_ptr<adapters::SiteServerBase> adapter;
};

TEST_P(GoogleCaseTest, InternationalLayoutGivesEveryItem) {
  StoreCase(250, "US7654321");
  Serve("US7654321", "case_intl.html");
  site.On({.path = "/patents/US7654321/US07654321-20100202-D00000.jpg"}, Reply::Ok(JpegBytes(), "image/jpeg"));
  // Two pages, so that the whole document and the front page made from it can be told apart by
  // page count.
  site.On({.path = "/patents/US7654321.pdf"}, Reply::Ok(PdfBytes(2), "application/pdf"));
  Run(kAllItems);

  // Single dates are stored as year-month-day, while the tables keep the page's own wording: the
  // first event's "Mar 3, 2006" stays so in LawStatusList but gives LawStatusBeginDate 2006-03-03,
  // and its code and event give "(AS)Assignment". An item's status column reads 1 when the item
  // was kept; the tests below show 2 for an item the page does not have and 3 for one that failed.
  ExpectColumns({
      {"DownloadStatusID", "8"},
      {"ErrInfo", ""},
      {"Name", "Widget with a hinge"},
      {"PubNO", "US7654321B2"},
      {"PubDate", "2010-02-02"},
      {"AppNO", "US11/123,456"},
      {"AppDate", "2006-03-03"},
      {"Inventor", "Jane Smith, John Doe"},
      {"Applicant", "Acme Corp"},
      {"IntAppNO", "PCT/US2006/012345"},
      {"Priority", "Priority date\tMar 4, 2005"},
      {"Abstract", "A widget has a hinge between its two leaves."},
      {"Claims", "1. A widget comprising a hinge."},
      {"IntClass", "E05D7/00,E05D3/02"},
      {"NatClass", "E05D 7/00"},
      {"LawStatus", "(AS)Assignment"},
      {"LawStatusBeginDate", "2006-03-03"},
      {"LawStatusList",
       "Date\tCode\tEvent\tDescription\r\n"
       "Mar 3, 2006\tAS\tAssignment\tOwner name: ACME CORP;Effective date: 20060301\r\n"
       "Jul 1, 2013\tFPAY\tFee payment\tYear of fee payment: 4\r\n"
       "Jul 2, 2017\tFPAY\tFee payment\tYear of fee payment: 8"},
      {"Cited",
       "Cited Patent\tFiling date\tPublication date\tApplicant\tTitle\r\n"
       "US4123456\tJan 5, 1977\tOct 31, 1978\tHinge Co\tDoor hinge\r\n"
       "US5234567 *\tFeb 6, 1992\tAug 10, 1993\tLeaf Inc\tFolding leaf"},
      {"OthCited", "1\tSmith, Hinges, 2001\tp. 12\t\r\n2\tDoe, Leaves, 2003\tp. 7\t"},
      {"CitedBy",
       "Citing Patent\tFiling date\tPublication date\tApplicant\tTitle\r\n"
       "US8111111\tMay 5, 2011\tFeb 7, 2012\tAcme Corp\tBetter widget"},
      {"APicStatusID", "1"},
      {"DocStatusID", "1"},
      {"DocFStatusID", "1"},
  });
  // Only its presence is checked, so the test does not depend on the value the run writes.
  EXPECT_FALSE(Column("LawStatusUpdateDate").empty());
  // The front page is merged from the page DownDoc kept: one download.
  EXPECT_EQ(Requests("/patents/US7654321.pdf"), 1u);
  // An assertion that stops the test, because the path goes into the pdfinfo command next and an
  // empty one would only give a misleading failure.
  ASSERT_FALSE(CaseFile("Doc.pdf").empty());
  // The run of spaces is part of the match: it is the column layout pdfinfo prints.
  EXPECT_NE(CommandOutput("pdfinfo '" + CaseFile("Doc.pdf") + "'").find("Pages:           2"), std::string::npos);
  EXPECT_NE(CommandOutput("pdfinfo '" + CaseFile("DocFrontPage.pdf") + "'").find("Pages:           1"),
            std::string::npos);
  // One picture reply is registered, yet two files are expected: the picture and its thumbnail.
  EXPECT_FALSE(CaseFile("AbstractPic.jpg").empty());
  EXPECT_FALSE(CaseFile("Thumbnail.jpg").empty());
  // Every request of the adapter names the User-Agent it sends.
  for (const auto& r : site.Requests()) {
    EXPECT_NE(r.Header("User-Agent").find("MSIE 9.0"), std::string::npos) << r.path;
  }
}

TEST_P(GoogleCaseTest, MetadataLayoutReadsItsBoldLabels) {
  StoreCase(250, "US5123456");
  Serve("US5123456", "case_metadata.html");
  site.On({.path = "/patents/US5123456.pdf"}, Reply::Ok(PdfBytes(1), "application/pdf"));
  Run(wtDownBasicInf | wtDownLawStatus | wtDownCited | wtDownDoc | wtDownAbstractPic);
  // The picture was asked for and the page has none, so its status is 2 while the case still ends
  // with 8: a missing item is not a failed one. The empty columns show that this layout gives no
  // abstract, legal events or citations here.
  ExpectColumns({
      {"DownloadStatusID", "8"},
      {"Name", "Folding widget"},
      {"Inventor", "Jane Smith"},
      {"Applicant", "Acme Corp"},
      {"NatClass", "16/221"},
      // The values after the bold labels end with a line break on the page.
      {"RegNO", "5123456"},
      {"AppDate", "1991-01-05"},
      {"RegDate", "1992-06-16"},
      // The document the page is about, which the case's number is held to.
      {"PubNO", "US5123456"},
      {"Abstract", ""},
      {"LawStatusList", ""},
      {"Cited", ""},
      {"APicStatusID", "2"},
      {"DocStatusID", "1"},
  });
}

// The older layout as real pages write it: each value inside inline
// elements after its label. Every value is read whole, the publication
// number too, so the page is held to the number the case was added by.
TEST_P(GoogleCaseTest, OlderPagesWithWrappedValues) {
  // The typed number is both what the case is stored under and what the site is asked for; the
  // page is the fixture that answers, which need not be about that number. The state is the
  // expected DownloadStatusID.
  struct Row {
    const char* typed;
    const char* page;
    const char* state;
    std::vector<ColumnValue> columns;
  };
  // The number on the page is held to the typed one without regard to the slash: US20100268739A1
  // accepts a page that says US2010/0268739A1. The last row asks for ...740A1 and gets the page of
  // ...739A1, so the case fails and nothing of the wrong document may reach its columns. The grant
  // row checks RegNO and RegDate, where the publication row checks PubNO.
  const Row rows[] = {
      {"US20100268739A1",
       "case_metadata_publication.html",
       "8",
       {{"PubNO", "US2010/0268739A1"},
        {"AppDate", "2009-04-21"},
        {"Inventor", "Yuki Tanaka, Ken Mori"},
        {"Applicant", "Inkworks Co., Ltd."},
        {"NatClass", "347/86; 347/87"},
        {"Name", "Ink cartridge with a vent"},
        {"ErrInfo", ""}}},
      {"US6000000",
       "case_metadata_grant.html",
       "8",
       {{"RegNO", "6000000"},
        {"AppDate", "1998-05-04"},
        {"RegDate", "1999-12-07"},
        {"Inventor", "Jeffrey C. Hawkins, Michael Albanese"},
        {"Applicant", "3Com Corporation"},
        {"NatClass", "707/201; 707/10"}}},
      // The site answered with the page of the publication before it.
      {"US20100268740A1", "case_metadata_publication.html", "3", {{"PubNO", ""}, {"Inventor", ""}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.typed) + " answered with " + row.page);
    // Column takes no case key, so the table must hold one case at a time; a record left by the
    // row before could be read in place of this one.
    Exec("DELETE FROM CaseInfo");
    StoreCase(250, row.typed);
    Serve(row.typed, row.page);
    Run(wtDownBasicInf);
    EXPECT_EQ(Column("DownloadStatusID"), row.state);
    for (const ColumnValue& v : row.columns) EXPECT_EQ(Column(v.column), v.value) << v.column;
    // State 3 alone could come from some other failure, so the reason is checked too: the page was
    // refused for its number.
    if (std::string(row.state) == "3") {
      EXPECT_NE(Column("ErrInfo").find("another document than the case's"), std::string::npos) << Column("ErrInfo");
    }
  }
}

TEST_P(GoogleCaseTest, BasePageByLayout) {
  struct Row {
    const char* what;
    Reply reply;
    const char* state;
    const char* name;
    // A string rather than a pointer, because the last row builds its text at run time from the
    // address of the loopback site.
    std::string errInfo;
  };
  // The layout is chosen by the id of the root element, and intl_patents_v wins when metadata_v is
  // there too. A page with neither root fails even though the site answered 200, and its error
  // then carries the status without the address.
  const Row rows[] = {
      {"both roots: international",
       Reply::Ok("<html><body><div id=metadata_v></div><div id=intl_patents_v><div class=patent-title>Both</div>"
                 "</div></body></html>"),
       "8", "Both", ""},
      {"neither root", Reply::Ok("<html><body><div id=main>Sorry</div></body></html>"), "3", "",
       "[Err_DownBasicPage]Status:200;statusText:OK\r\n"},
      // A page not found names the address that answered.
      {"not found", Reply::WithStatus(404, "Not Found", "gone"), "3", "",
       "[Err_DownBasicPage]Status:404;statusText:Not Found;Url:" + site.Url("/patents/US1?cl=en&hl=en") + "\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Exec("DELETE FROM CaseInfo");
    StoreCase(250, "US1");
    // The same path and query are registered again for each row, so a row only holds if the reply
    // registered last is the one this run receives.
    site.On({.path = "/patents/US1", .query = "cl=en&hl=en"}, row.reply);
    Run(wtDownBasicInf);
    ExpectColumns({{"DownloadStatusID", row.state}, {"Name", row.name}, {"ErrInfo", row.errInfo.c_str()}});
  }
}

// The front page is cut from the document, so one missing PDF fails both items. Each adds its own
// line to ErrInfo, after the reason the request itself gave, which is why the text is searched for
// parts and not compared whole.
TEST_P(GoogleCaseTest, FailedDocumentFailsDocumentAndFrontPage) {
  StoreCase(250, "US7654321");
  Serve("US7654321", "case_intl.html");
  site.On({.path = "/patents/US7654321.pdf"}, Reply::WithStatus(404, "Not Found", "gone"));
  Run(wtDownDoc | wtDownDocFrontPage);
  ExpectColumns({{"DownloadStatusID", "3"}, {"DocStatusID", "3"}, {"DocFStatusID", "3"}});
  const std::string err = Column("ErrInfo");
  EXPECT_NE(err.find("[Err_GetPageDataSend]Status:404;statusText:Not Found"), std::string::npos) << err;
  EXPECT_NE(err.find("[WN_DownDoc]:[Err_Download]\r\n"), std::string::npos) << err;
  EXPECT_NE(err.find("[WN_DownDocFrontPage]:[Err_Download]\r\n"), std::string::npos) << err;
  // A failed front page must leave no file behind that a later run could find.
  EXPECT_TRUE(CaseFile("DocFrontPage.pdf").empty());
}

// With the document not asked for, the PDF is still fetched, but just its first page is kept:
// three pages come in, DocFrontPage.pdf has one, no Doc.pdf appears and DocStatusID stays empty.
TEST_P(GoogleCaseTest, FrontPageAloneTakesTheFirstPage) {
  StoreCase(250, "US7654321");
  Serve("US7654321", "case_intl.html");
  site.On({.path = "/patents/US7654321.pdf"}, Reply::Ok(PdfBytes(3), "application/pdf"));
  Run(wtDownDocFrontPage);
  ExpectColumns({{"DownloadStatusID", "8"}, {"DocFStatusID", "1"}, {"DocStatusID", ""}});
  EXPECT_NE(CommandOutput("pdfinfo '" + CaseFile("DocFrontPage.pdf") + "'").find("Pages:           1"),
            std::string::npos);
  EXPECT_TRUE(CaseFile("Doc.pdf").empty());
}

// The root element is there, so the page counts as a case page; with no links in it, each item
// ends as 2 and the case as 8.
TEST_P(GoogleCaseTest, PageWithoutDocumentLinkHasNone) {
  StoreCase(250, "US1");
  site.On({.path = "/patents/US1", .query = "cl=en&hl=en"},
          Reply::Ok("<html><body><div id=intl_patents_v></div></body></html>"));
  Run(wtDownDoc | wtDownDocFrontPage | wtDownAbstractPic);
  ExpectColumns({{"DownloadStatusID", "8"}, {"DocStatusID", "2"}, {"DocFStatusID", "2"}, {"APicStatusID", "2"}});
}

// The TEST_P cases above get their engine here and run once each, on SQLite. The TEST cases below
// call the readers directly and need neither database nor site.
INSTANTIATE_TEST_SUITE_P(Sqlite, GoogleCaseTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

// The readers alone, on pages written for one behaviour each.
html::Document PageOf(const std::string& body) {
  // The body is put inside the root of the international layout, which goes with layout 0 in the
  // ReadBibliography calls; the tests of the older layout write their own root and pass 1.
  html::Document page;
  page.Write("<html><body><div id=intl_patents_v>" + body + "</div></body></html>");
  return page;
}

TEST(GoogleBibliography, LabelTable) {
  struct Row {
    const char* row;  // one row of the bibliographic table
    // A pointer to the getter, so each row can name the one column it checks.
    const std::string& (CaseInfo::*column)() const;
    const char* value;
  };
  // Labels match whatever their case and outer spaces, but otherwise whole: "  FILING DATE " is
  // read, "Filing date:" and "Inventor" are not. Of two rows with one label the last wins, and a
  // row of class alternate-patent-number is passed over. An empty value cell clears the column,
  // while a row with no value cell leaves it alone. Priority keeps the label as the page writes
  // it, a tab, then the date.
  const Row rows[] = {
      {"<tr><td>Publication number</td><td>US 7654321 B2</td></tr>", &CaseInfo::PubNO, "US7654321B2"},
      {"<tr class=alternate-patent-number><td>Publication number</td><td>US 2007/1 A1</td></tr>", &CaseInfo::PubNO,
       "before"},
      {"<tr><td>Publication number</td><td>US 1 A</td></tr><tr><td>Publication number</td><td>US 2 B</td></tr>",
       &CaseInfo::PubNO, "US2B"},
      {"<tr><td>Application number</td><td>US 11/123,456</td></tr>", &CaseInfo::AppNO, "US11/123,456"},
      {"<tr><td>Application number</td><td></td></tr>", &CaseInfo::AppNO, ""},
      {"<tr><td>  FILING DATE </td><td>Mar 3, 2006</td></tr>", &CaseInfo::AppDate, "2006-03-03"},
      {"<tr><td>Filing date:</td><td>Mar 3, 2006</td></tr>", &CaseInfo::AppDate, "before"},
      {"<tr><td>Publication date</td><td>Feb 2, 2010</td></tr>", &CaseInfo::PubDate, "2010-02-02"},
      {"<tr><td>Inventors</td><td> Jane Smith </td></tr>", &CaseInfo::Inventor, "Jane Smith"},
      {"<tr><td>Inventor</td><td>Jane Smith</td></tr>", &CaseInfo::Inventor, "before"},
      {"<tr><td>Original Assignee</td><td>Acme</td></tr>", &CaseInfo::Applicant, "Acme"},
      {"<tr><td>Applicant</td><td>Acme Ltd</td></tr>", &CaseInfo::Applicant, "Acme Ltd"},
      {"<tr><td>PCT number</td><td>PCT/US2006/1</td></tr>", &CaseInfo::IntAppNO, "PCT/US2006/1"},
      {"<tr><td>Priority Date</td><td> Mar 4, 2005 </td></tr>", &CaseInfo::Priority, "Priority Date\tMar 4, 2005"},
      {"<tr><td>Inventors</td></tr>", &CaseInfo::Inventor, "before"},
      {"<tr><td>Fee status</td><td>Paid</td></tr>", &CaseInfo::Name, "before"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.row);
    CaseInfo c;
    // The columns are filled first, so that one left untouched ("before") can be told from one
    // that was cleared ("").
    for (auto set : {&CaseInfo::SetPubNO, &CaseInfo::SetAppNO, &CaseInfo::SetAppDate, &CaseInfo::SetPubDate,
                     &CaseInfo::SetInventor, &CaseInfo::SetApplicant, &CaseInfo::SetIntAppNO,
                     &CaseInfo::SetPriority, &CaseInfo::SetName})
      (c.*set)("before");
    adapters::google::ReadBibliography(PageOf(std::string("<table class=patent-bibdata>") + row.row + "</table>"),
                                       0, c);
    EXPECT_EQ((c.*row.column)(), row.value);
  }
}

// The title is read on its own, but the abstract and claims depend on the bibliographic table:
// both are on this page and both stay empty.
TEST(GoogleBibliography, NoBibliographicTableReadsOnlyTheTitle) {
  CaseInfo c;
  adapters::google::ReadBibliography(
      PageOf("<div class=patent-title>T</div><div class=abstract>A</div>"
             "<div class=patent-claims-section><div class=patent-text>C</div></div>"),
      0, c);
  EXPECT_EQ(c.Name(), "T");
  EXPECT_EQ(c.Abstract(), "");
  EXPECT_EQ(c.Claims(), "");
}

// The label is the last node in the root, so nothing follows it to read, and the reader throws.
// This differs from a label followed by a colon and a line break, which gives an empty value in
// the test below. The text before the label must not be taken for its value.
TEST(GoogleBibliography, MetadataLabelWithoutValueIsAnError) {
  html::Document page;
  page.Write("<html><body><div id=metadata_v><i>none</i><b>Issue date</b></div></body></html>");
  CaseInfo c;
  EXPECT_THROW(adapters::google::ReadBibliography(page, 1, c), com::ComError);
}

// A bold label's value in the older layout, in each shape real pages give
// it: plain text, wrapped in one or several inline elements, several
// values, a line broken inside it; it ends at the line break, the next
// label or a block.
TEST(GoogleBibliography, MetadataValuesWhateverWrapsThem) {
  struct Row {
    const char* markup;  // inside the root; "S:" first puts it in the summary block
    const std::string& (CaseInfo::*column)() const;
    const char* value;
  };
  // The colon after the label is dropped, and nested elements are read through to their text.
  // Publication numbers lose their spaces, so "US" and "5123456" in two elements give US5123456,
  // while names keep theirs: "Jane Smith, John Doe". A line break ends the value even when nothing
  // came before it, so 6000000 after the break is not picked up.
  const Row rows[] = {
      {"<b>Patent number</b>: 5123456<br>", &CaseInfo::RegNO, "5123456"},
      {"<b>Patent number</b>: <nobr>5123456</nobr><br>", &CaseInfo::RegNO, "5123456"},
      {"<b>Patent number</b>:<span><nobr>5,123,456</nobr></span>", &CaseInfo::RegNO, "5,123,456"},
      {"<b>Patent number</b><i>5123456</i>", &CaseInfo::RegNO, "5123456"},
      {"<b>Patent number</b>:\n <nobr>5123456</nobr>\n<br><b>Issue date</b>: Jun 16, 1992", &CaseInfo::RegNO,
       "5123456"},
      {"<b>Patent number</b>: <br>6000000", &CaseInfo::RegNO, ""},
      {"<b>Patent number</b>: <nobr>5123456</nobr><b>Issue date</b>: 1", &CaseInfo::RegNO, "5123456"},
      {"<b>Patent number</b>: <nobr>5123456</nobr><div>Abstract</div>", &CaseInfo::RegNO, "5123456"},
      {"<b>Publication number</b>: <nobr>US 2010/0268739 A1</nobr><br>", &CaseInfo::PubNO, "US2010/0268739A1"},
      {"<b>Publication number</b>: <a href=x><nobr>US</nobr> <nobr>5123456</nobr></a>", &CaseInfo::PubNO,
       "US5123456"},
      {"<b>Issue date</b>: <nobr>Jun 16, 1992</nobr>", &CaseInfo::RegDate, "1992-06-16"},
      {"<b>Issue date</b>: <font size=-1><nobr>Jun 16, 1992</nobr></font><br>", &CaseInfo::RegDate, "1992-06-16"},
      {"<b>Filing date</b>: <span>Jan 5, 1991</span>", &CaseInfo::AppDate, "1991-01-05"},
      {"S:<b>Inventor</b>: Jane Smith<br>", &CaseInfo::Inventor, "Jane Smith"},
      {"S:<b>Inventor</b>: <a href=x>Jane Smith</a><br>", &CaseInfo::Inventor, "Jane Smith"},
      {"S:<b>Inventor</b>: <a href=x><span>Jane</span> <span>Smith</span></a>, <a href=y>John Doe</a><br>",
       &CaseInfo::Inventor, "Jane Smith, John Doe"},
      {"S:<b>Original Assignee</b>: <a href=x><nobr>Acme Corp.</nobr></a><br><b>Inventor</b>: J", &CaseInfo::Applicant,
       "Acme Corp."},
      {"S:<b>Current U.S. Classification</b>: <a>16/221</a>; <a>16/222</a><br>", &CaseInfo::NatClass,
       "16/221; 16/222"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.markup);
    std::string markup = row.markup;
    // Rows marked "S:" need their label inside the summary table to be found. The two marker
    // characters are cut off before the markup is wrapped, so they never reach the page.
    if (markup.starts_with("S:")) {
      markup = "<table id=summarytable><tr><td><div class=patent_bibdata>" + markup.substr(2) +
               "</div></td></tr></table>";
    }
    html::Document page;
    page.Write("<html><body><div id=metadata_v>" + markup + "</div></body></html>");
    CaseInfo c;
    adapters::google::ReadBibliography(page, 1, c);
    EXPECT_EQ((c.*row.column)(), row.value);
  }
}

TEST(GoogleSections, Tables) {
  const std::string head = "<tr><td>Date</td><td>Code</td><td>Event</td><td>Description</td></tr>";
  const std::string event = "<tr><td>Jan 2, 2010</td><td>AS</td><td>Assignment</td><td>x</td></tr>";
  const std::string longEvent = "<tr><td>Jan 2, 2010</td><td>AS</td><td>Assignment</td><td>" +
                                std::string(100, 'y') + "</td></tr>";
  struct Row {
    const char* what;
    std::string body;
    const std::string& (CaseInfo::*column)() const;
    std::string value;
  };
  std::string many;
  // Each long event makes a line of 126 characters, 128 with its line break. Twelve of them after
  // the 27 of the header come to well over 1500, enough to pass the limit of 1000.
  for (int i = 0; i < 12; ++i) many += longEvent;
  // A legal-event table whose first row is too short to be the header adds its events after what
  // the column held; a full header starts the list anew. For citations, an anchor with no table
  // keeps the old list, but a table that is there clears it even if no row counts. Citation rows
  // have five columns, so one with four cells is skipped.
  const Row rows[] = {
      {"short header appends", "<a id=legal-events></a><table><tr><td>D</td></tr>" + event + "</table>",
       &CaseInfo::LawStatusList, "old\r\nJan 2, 2010\tAS\tAssignment\tx"},
      {"status from the first event", "<a id=legal-events></a><table>" + head + event + "</table>",
       &CaseInfo::LawStatus, "(AS)Assignment"},
      {"list cut to 1000", "<a id=legal-events></a><table>" + head + many + "</table>", &CaseInfo::LawStatusList,
       ""},
      {"no table keeps", "<a id=backward-citations></a>", &CaseInfo::Cited, "old"},
      {"empty table clears", "<div><a id=backward-citations></a><table></table></div>", &CaseInfo::Cited, ""},
      {"four cells skipped",
       "<div><a id=backward-citations></a><table><tr><td>a</td><td>b</td><td>c</td><td>d</td></tr></table></div>",
       &CaseInfo::Cited, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CaseInfo c;
    // An old value in both lists makes the outcomes distinct: kept, appended to or cleared.
    c.SetLawStatusList("old");
    c.SetCited("old");
    const html::Document page = PageOf(row.body);
    // Both readers run on each page, though a row checks one column; a page written for one of
    // them lacks the anchor of the other.
    adapters::google::ReadLegalEvents(page, c);
    adapters::google::ReadCitations(page, c);
    // This row's value is left empty in the table because its result is checked by length and
    // beginning instead.
    if (std::string(row.what) == "list cut to 1000") {
      EXPECT_EQ(c.LawStatusList().size(), 1000u);
      // The cut takes the end and keeps the start: the header, seven whole events (27 + 7 * 128 =
      // 923) and 77 characters of the eighth. Starting with the header also shows that "old" was
      // replaced.
      EXPECT_EQ(c.LawStatusList().rfind("Date\tCode", 0), 0u);
    } else {
      EXPECT_EQ((c.*row.column)(), row.value);
    }
  }
}

}  // namespace
