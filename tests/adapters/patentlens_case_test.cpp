// The PatentLens adapter over its fixture pages: the front page read from
// its definition lists through the engine's per-case driver, the saved
// page with its redirect turned off, and the documents of the image server
// (one whole-document link, or one link page per document).

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "adapters/us_commonwealth/patentlens_case_page.h"
#include "adapters/us_commonwealth/patentlens_documents.h"
#include "tests/adapters/case_world.h"

namespace {

using namespace brivo;
using testsupport::CommandOutput;
using testsupport::Reply;

// Law status and the abstract picture are asked for as well, so the first test can also check that
// LawStatus and APicStatusID read back as empty strings for this fixture.
constexpr int32_t kAllItems = wtDownBasicInf | wtDownLawStatus | wtDownFamily | wtDownCited | wtDownDoc |
                              wtDownDocFrontPage | wtDownAbstractPic | wtSaveHtmlPage;

// Each test registers the replies of the fake site and stores a case first, then calls Run, and
// only then reads the CaseInfo columns and the files of the case. Replies have to be in place
// before Run, because the adapter requests its pages during that call.
class PatentLensCaseTest : public adaptertest::CaseWorld {
 protected:
  void SetUp() override {
    CaseWorld::SetUp();
    // A skip or a fatal failure in the base SetUp returns from that function only, so it is tested
    // here before Exec touches a database that may not be ready.
    if (IsSkipped() || HasFatalFailure()) return;
    // The image server's address is a setting; pointing it at the fake site lets the tests answer
    // the /imageserver/ requests themselves.
    Exec("INSERT INTO SystemConfig (ID, Name, NameE, Value, ControlType, Remark) VALUES "
         "('{00000000-0400-0000-0000-0000000000F1}', 'Image server', 'PatentLensImageServer', '" +
         site.Url("") + "', 10, '')");
  }
  // A case as the result list stores it: its link ends with the number.
  void Store(const std::string& number) {
    // The link says patnums= while the front page is registered under patnum= with the locale
    // added: this is the address the adapter has to derive from the stored link.
    StoreCase(240, number, site.Url("/patentlens/patents.html?patnums=" + number));
    site.On({.path = "/patentlens/frontpage.html", .query = "patnum=" + number + "&locale=en_US"},
            Reply::Ok(Page("patentlens/frontpage.html")));
  }
  void ServeImagePage(const std::string& number, Reply reply) {
    site.On({.path = "/imageserver/showimage.html", .query = "patent=" + number}, std::move(reply));
  }
  void Run(int32_t workType) {
    adapter = adaptertest::CreateAdapter("clsPatentLensServer");
    RunCase(*adapter, workType);
  }
  // Keeps the adapter alive after Run returns, until the next Run replaces it. As a member of the
  // derived class it is released before the CaseWorld part is destroyed.
  std::shared_ptr<adapters::SiteServerBase> adapter;
};

TEST_P(PatentLensCaseTest, FrontPageAndOneDocument) {
  Store("US_7654321_B2");
  ServeImagePage("US_7654321_B2", Reply::Ok(Page("patentlens/showimage_one.html")));
  site.On({.path = "/imageserver/getimage/US_7654321_B2.pdf", .query = "patent=US_7654321_B2&page=all"},
          Reply::Ok(PdfBytes(2), "application/pdf"));
  Run(kAllItems);

  struct ColumnValue {
    const char* column;
    const char* value;
  };
  // Several values of one term are joined: inventors and classes with a semicolon, priorities,
  // claims and citations with a line break. A priority also carries its date after the number.
  const ColumnValue values[] = {
      {"DownloadStatusID", "8"},
      {"ErrInfo", ""},
      {"Name", "Widget with a hinge"},
      {"Inventor", "Jane Smith;John Doe"},
      {"Applicant", "Acme Corp"},
      {"AppDate", "2006-03-03"},  // "Filing Date:" with its colon is another term
      {"PubDate", "2010-02-02"},
      {"AppNO", "US 11/123,456"},
      {"Priority", "US 60/111,111 2005-03-04\r\nUS 60/222,222 2005-04-01"},
      {"IntClass", "E05D 7/00;E05D 3/02"},
      {"NatClass", "16/221"},
      {"Agent", "Law Firm LLP"},
      {"IntPubNO", "WO 2006/098765"},
      {"Abstract", "A widget has a hinge between its two leaves."},
      {"Claims", "1.A widget comprising a hinge.\r\n2.The widget of claim 1, wherein the hinge is brass."},
      {"Cited", "US 4123456\r\nUS 5234567"},
      {"CitedBy", "US 8111111"},
      {"HtmlStatusID", "1"},
      {"DocStatusID", "1"},
      {"DocFStatusID", "1"},
      {"APicStatusID", ""},
      {"LawStatus", ""},
  };
  for (const ColumnValue& v : values) EXPECT_EQ(Column(v.column), v.value) << v.column;

  const std::string saved = CaseFile("Page.htm");
  ASSERT_FALSE(saved.empty());
  std::ifstream in(saved, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An assignment to window.location.pathname would lead a browser away from the saved page, so
  // the saved text has to assign the address to "none" instead.
  EXPECT_NE(text.find("none='/patentlens/frontpage.html';"), std::string::npos);
  EXPECT_EQ(text.find("window.location.pathname = "), std::string::npos);
  // The served PDF has two pages: Doc.pdf keeps both, DocFrontPage.pdf only one. The padding
  // inside the searched text is that of pdfinfo's own output.
  EXPECT_NE(CommandOutput("pdfinfo '" + CaseFile("Doc.pdf") + "'").find("Pages:           2"), std::string::npos);
  EXPECT_NE(CommandOutput("pdfinfo '" + CaseFile("DocFrontPage.pdf") + "'").find("Pages:           1"),
            std::string::npos);
  // The front page runs its own pass over the documents; the page file is fresh then.
  std::size_t pdfRequests = 0;
  // Each comparison adds 0 or 1, so this counts the requests for the PDF by path. Both files must
  // come from a single download.
  for (const auto& r : site.Requests()) pdfRequests += r.path == "/imageserver/getimage/US_7654321_B2.pdf";
  EXPECT_EQ(pdfRequests, 1u);
}

TEST_P(PatentLensCaseTest, DocumentsOfTheLinkPagesAreMerged) {
  Store("WO_2006_098765");
  ServeImagePage("WO_2006_098765", Reply::Ok(Page("patentlens/showimage_links.html")));
  const auto linkPage = [](const std::string& target) {
    return Reply::Ok("<html><body><p>Document</p>\n" + target + "\n</body></html>");
  };
  site.On({.path = "/imageserver/getimage.html", .query = "patent=WO_2006_098765&doc=1"},
          linkPage("<a href=\"getimage/WO_1.pdf?patent=WO_2006_098765&page=all\">PDF</a>"));
  site.On({.path = "/imageserver/getimage.html", .query = "patent=WO_2006_098765&doc=2"},
          linkPage("<p>Not available</p>"));
  // Of the three link pages only the first and this one lead to a PDF. The second must be passed
  // over without failing the document.
  site.On({.path = "/imageserver/getimage.html", .query = "patent=WO_2006_098765&doc=3"},
          linkPage("<a href=\"getimage/WO_3.pdf?patent=WO_2006_098765&page=all\">PDF</a>"));
  site.On({.path = "/imageserver/getimage/WO_1.pdf"}, Reply::Ok(PdfBytes(1), "application/pdf"));
  site.On({.path = "/imageserver/getimage/WO_3.pdf"}, Reply::Ok(PdfBytes(2), "application/pdf"));
  Run(wtDownDoc | wtDownDocFrontPage);

  EXPECT_EQ(Column("DownloadStatusID"), "8");
  EXPECT_EQ(Column("DocStatusID"), "1");
  EXPECT_FALSE(CaseFile("000001.pdf").empty());
  EXPECT_FALSE(CaseFile("100001.pdf").empty());
  const std::string doc = CaseFile("Doc.pdf");
  // Parts of one and two pages merge into three, and the single parts checked above stay beside
  // the merged file.
  EXPECT_NE(CommandOutput("pdfinfo '" + doc + "'").find("Pages:           3"), std::string::npos);
  const std::string outlines = CommandOutput("qpdf --json --json-key=outlines '" + doc + "'");
  EXPECT_NE(outlines.find("\"Application_1.pdf\""), std::string::npos) << outlines;
  EXPECT_NE(outlines.find("\"Amendments_1.pdf\""), std::string::npos) << outlines;
  EXPECT_EQ(outlines.find("Search Report"), std::string::npos) << outlines;
  // Two pages against the three of Doc.pdf, which fits one page from each of the two parts.
  EXPECT_NE(CommandOutput("pdfinfo '" + CaseFile("DocFrontPage.pdf") + "'").find("Pages:           2"),
            std::string::npos);
}

TEST_P(PatentLensCaseTest, FailedMergeFailsTheDocument) {
  Store("WO_2006_098765");
  ServeImagePage("WO_2006_098765", Reply::Ok(Page("patentlens/showimage_links.html")));
  const auto linkPage = [](const std::string& target) {
    return Reply::Ok("<html><body><p>Document</p>\n" + target + "\n</body></html>");
  };
  site.On({.path = "/imageserver/getimage.html", .query = "patent=WO_2006_098765&doc=1"},
          linkPage("<a href=\"getimage/WO_1.pdf?patent=WO_2006_098765&page=all\">PDF</a>"));
  site.On({.path = "/imageserver/getimage.html", .query = "patent=WO_2006_098765&doc=2"},
          linkPage("<p>Not available</p>"));
  site.On({.path = "/imageserver/getimage.html", .query = "patent=WO_2006_098765&doc=3"},
          linkPage("<a href=\"getimage/WO_3.pdf?patent=WO_2006_098765&page=all\">PDF</a>"));
  site.On({.path = "/imageserver/getimage/WO_1.pdf"}, Reply::Ok(PdfBytes(1), "application/pdf"));
  // The reply has status 200 and a PDF content type, so only its content is bad. One good part is
  // not enough: the document gets status 3 and no Doc.pdf is left.
  site.On({.path = "/imageserver/getimage/WO_3.pdf"}, Reply::Ok("no PDF at all", "application/pdf"));
  Run(wtDownDoc);

  EXPECT_EQ(Column("DocStatusID"), "3");
  EXPECT_NE(Column("ErrInfo").find("[WN_DownDoc]:[Err_Download]"), std::string::npos) << Column("ErrInfo");
  EXPECT_TRUE(CaseFile("Doc.pdf").empty());
}

TEST_P(PatentLensCaseTest, DocumentOutcomes) {
  struct Row {
    const char* what;
    const char* caseUrlTail;  // after "?patnums="
    Reply imagePage;
    const char* docStatus;
    const char* frontStatus;
    const char* errPart;
  };
  // A page without a document link gives status 2, an image server that fails gives 3. The last
  // row checks that the number ends before "&language=en", since the image page is registered for
  // US_1.
  const Row rows[] = {
      {"no document on the image server", "US_1", Reply::Ok("<html><body><p>No images</p></body></html>"), "2", "2",
       ""},
      {"image server down", "US_1", Reply::WithStatus(503, "Busy", "busy"), "3", "3",
       "[WN_DownDoc]:[Err_Download]\r\n"},
      {"number followed by further keys", "US_1&language=en",
       Reply::Ok("<html><body><p>No images</p></body></html>"), "2", "2", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Every row stores US_1 again, so the case of the previous row has to go first.
    Exec("DELETE FROM CaseInfo");
    StoreCase(240, "US_1", site.Url("/patentlens/patents.html?patnums=") + row.caseUrlTail);
    // Registered by path alone, because the further key of the last row becomes part of the front
    // page's query.
    site.On({.path = "/patentlens/frontpage.html"}, Reply::Ok(Page("patentlens/frontpage.html")));
    ServeImagePage("US_1", row.imagePage);
    Run(wtDownDoc | wtDownDocFrontPage);
    EXPECT_EQ(Column("DocStatusID"), row.docStatus);
    EXPECT_EQ(Column("DocFStatusID"), row.frontStatus);
    // An empty errPart is found in any text, so those rows check only the two statuses.
    EXPECT_NE(Column("ErrInfo").find(row.errPart), std::string::npos) << Column("ErrInfo");
  }
}

TEST_P(PatentLensCaseTest, FailedFrontPageFailsTheCase) {
  StoreCase(240, "US_1", site.Url("/patentlens/patents.html?patnums=US_1"));
  site.On({.path = "/patentlens/frontpage.html"}, Reply::WithStatus(404, "Not Found", "gone"));
  Run(wtDownBasicInf);
  EXPECT_EQ(Column("DownloadStatusID"), "3");
  // The whole text is compared, so it also proves which address was requested: the one derived
  // from the case link, locale included.
  EXPECT_EQ(Column("ErrInfo"), "[Err_DownBasicPage]Status:404;statusText:Not Found;Url:" +
                                    site.Url("/patentlens/frontpage.html?patnum=US_1&locale=en_US") + "\r\n");
}

// Applies to the TEST_P cases above; the plain tests below call the page functions directly and
// need no database.
INSTANTIATE_TEST_SUITE_P(Sqlite, PatentLensCaseTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

TEST(PatentLensCasePage, Addresses) {
  struct Row {
    const char* caseUrl;
    const char* frontPage;
    const char* number;  // "-" for none
  };
  // The number runs from patnums= to the last "&", not the first: "A&b=1&c=2" gives "A&b=1". A
  // link without patnums= has no number, and its address only gains the locale.
  const Row rows[] = {
      {"http://h/patentlens/patents.html?patnums=US_1&query=x", "http://h/patentlens/frontpage.html?patnum=US_1&query=x&locale=en_US",
       "US_1"},
      {"http://h/patentlens/patents.html?patnums=US_1", "http://h/patentlens/frontpage.html?patnum=US_1&locale=en_US",
       "US_1"},
      {"http://h/other.html?id=1", "http://h/other.html?id=1&locale=en_US", "-"},
      {"http://h/patents.html?patnums=A&b=1&c=2", "http://h/frontpage.html?patnum=A&b=1&c=2&locale=en_US", "A&b=1"},
  };
  const auto common = korm::CreateCommonMain("/tmp", "App", "/tmp");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.caseUrl);
    EXPECT_EQ(adapters::patentlens::FrontPageAddress(row.caseUrl), row.frontPage);
    EXPECT_EQ(adapters::patentlens::CaseNumber(*common, row.caseUrl).value_or("-"), row.number);
  }
}

TEST(PatentLensCasePage, TermsWithoutDescriptions) {
  html::Document page;
  // Inventors is followed directly by another term, and Abstract is the last of its list with
  // nothing after it. Claims sits in a second list, so reading must not stop after the first.
  page.Write("<html><body><dl><dt>Inventors</dt><dt>Title</dt><dd> T </dd><dt>Abstract</dt></dl>"
             "<dl><dt>Claims</dt><dd><div><ol><li>First</li><li>Second</li></ol></div></dd></dl></body></html>");
  const auto common = korm::CreateCommonMain("/tmp", "App", "/tmp");
  CaseInfo c;
  // Preset values tell a column written as empty from one left alone: Inventor is cleared, while
  // Abstract keeps "before".
  c.SetInventor("before");
  c.SetAbstract("before");
  adapters::patentlens::ReadDefinitions(*common, page, c);
  EXPECT_EQ(c.Inventor(), "");
  EXPECT_EQ(c.Name(), "T");
  EXPECT_EQ(c.Abstract(), "before");
  EXPECT_EQ(c.Claims(), "First\r\nSecond");
}

}  // namespace
