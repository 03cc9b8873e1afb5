// The German register adapter over its fixture pages: master data with a
// priority block, law status, the family form of the document search, the
// PDF page viewer for documents, front page and drawing page.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "dal/state/library_state.h"
#include "tests/adapters/site_rows.h"

namespace {

using namespace brivo;
using adaptertest::DownMemberRow;

// Plays the members of the register adapter on fixture pages, with the same division of work as
// the document-search tests: PlayOn sets g_Doc, and the row states what is served, cached and
// expected. The register page can link several documents, here A1 and B4, so many tests check how
// their pages are numbered, counted and merged. Status "1" means the file was made, "2" that the
// register has none and "3" that fetching failed. RequestsTo and RequestCount prove what was taken
// from the cache instead of the site.
constexpr const char* kClass = "clsDE_DPMAServer";
const std::string kCase = "{server}/DPMAregister/pat/register?AKZ=1020110000014";
const std::string kA1 = "/DPMAregister/pat/viewer/DE102011000001A1";
const std::string kB4 = "/DPMAregister/pat/viewer/DE102011000001B4";
// The common stem of the page files of both documents, completed by the kind, an underscore and
// the page number, as in A1_2.pdf.
const std::string kPages = "/DPMAregister/pdfschrift/DE102011000001";

class DeDpmaTest : public adaptertest::SiteWorld {
 protected:
  void SetUp() override {
    SiteWorld::SetUp();
    // The base SetUp returns normally after a skip or a fatal failure, and the UPDATE below needs
    // the world it sets up.
    if (IsSkipped() || HasFatalFailure()) return;
    // The family is asked for at the document search, a second site for this adapter, so its
    // address has to lead to the loopback server as well.
    Exec("UPDATE SystemConfig SET Value = '" + site.Url("") + "' WHERE NameE = 'DEPATISnetServer'");
    // Drops the settings cached for this thread, so that the next read sees the new address.
    korm::dal::ThreadState().g_SystemConfigCache.reset();
  }
  // The register page as the engine leaves it before the items run.
  void PlayOn(const std::string& page, const DownMemberRow& row) {
    html::Document doc;
    doc.Write(adaptertest::SiteFixture("de_dpma", page), site.Url("/DPMAregister/pat/register?AKZ=1020110000014"));
    ThreadAdapterState().g_Doc = doc;
    DownMemberRow played = row;
    // presetColumns applies only to a row without columns of its own, and the two are never
    // combined.
    if (played.before.empty()) played.before = presetColumns;
    Play(kClass, played);
  }
  // Columns the cases of the next rows carry before their member runs.
  std::map<std::string, std::string> presetColumns;
  // Both documents' viewers and every page: A1 has 3 pages, B4 has 2.
  static std::map<std::string, std::string> Viewers() {
    // Builds a new map on each call, so a test can replace or erase single entries without
    // touching the next test's answers.
    std::map<std::string, std::string> served = {{kA1, "de_dpma/viewer_a1.html"},
                                                 {kA1 + "/nav", "de_dpma/nav_a1.html"},
                                                 {kB4, "de_dpma/viewer_b4.html"},
                                                 {kB4 + "/nav", "de_dpma/nav_b4.html"}};
    for (int p = 1; p <= 3; ++p) served[kPages + "A1_" + std::to_string(p) + ".pdf"] = "de_dpma/page.pdf";
    for (int p = 1; p <= 2; ++p) served[kPages + "B4_" + std::to_string(p) + ".pdf"] = "de_dpma/page.pdf";
    return served;
  }
  size_t RequestsTo(const std::string& path) const {
    size_t n = 0;
    // Compares the whole path, so a count for A1_2.pdf does not take in other pages or the viewer.
    for (const auto& request : site.Requests()) n += request.path == path ? 1 : 0;
    return n;
  }
  std::vector<std::string> ProgressTexts() const {
    std::vector<std::string> texts;
    // Reports without a status text are skipped, which leaves just the messages in the order they
    // came.
    for (const auto& report : controller->reports)
      if (!report.status.empty()) texts.push_back(report.status);
    return texts;
  }
};

TEST_P(DeDpmaTest, MasterData) {
  // The date columns are expected as year-month-day, while Priority keeps dates in the register's
  // form, such as 13.01.2010. The first priority contains a tab and a line break, and the next two
  // stand on one line each.
  const struct {
    const char* page;
    DownMemberRow row;
  } rows[] = {
      {"register.html",
       {"a patent with a priority block over three rows", wtDownBasicInf, 0, {}, {}, kCase,
        {{"CaseTypeID", "2"},
         {"AppNO", "102011000001.4"},
         {"Name", "Hinged widget for doors"},
         {"IntClass", "A61K 9/00;A61K 47/00"},
         {"AppDate", "2011-01-12"},
         {"PubDate", "2012-07-19"},
         {"RegDate", "2015-03-05"},
         {"Applicant", "Widget GmbH, 80331 München, DE"},
         {"Inventor", "Müller, Hans, 80331 München, DE"},
         {"Agency", "Schmidt Patentanwälte, 80333 München, DE"},
         {"Priority", "13.01.2010\tUS\r\n61/123,456\r\n14.02.2010 US 61/234,567\r\n15.03.2010 US 61/345,678\r\n"},
         {"Abstract", "A widget has a hinge that turns."},
         {"Cited", "DE 10 2005 012 345 A1\r\n"},
         {"OthCited", ""},
         {"IntAppNO", "PCT/EP2011/050123"},
         {"IntPubNO", "WO2012/095123"},
         {"IntAppDate", "2011-01-05"},
         {"IntPubLan", "German"},
         {"ParentApp", "102010000555.1"}},
        {}, true, ""}},
      {"register_utility.html",
       {"a utility model: a secondary class alone, the registration date", wtDownBasicInf, 0, {}, {}, kCase,
        {{"CaseTypeID", "3"},
         {"AppNO", "202012000777.0"},
         {"IntClass", "A61K 47/00"},
         {"RegDate", "2012-05-10"},
         {"OthCited", "Smith, Hinges, 2001\r\n"},
         {"Priority", ""}},
        {}, true, ""}},
      {"register_design.html",
       {"a design", wtDownBasicInf, 0, {}, {}, kCase, {{"CaseTypeID", "99"}}, {}, true, ""}},
      {"register_no_master.html",
       {"no master-data table", wtDownBasicInf, wtSaveHtmlPage, {}, {}, kCase,
        {{"HtmlStatusID", "3"}, {"Name", ""}}, {}, false, "[WN_DownBasicInf]:[Err_ParsingFormat]\r\n"}},
  };
  for (const auto& r : rows) PlayOn(r.page, r.row);
  // The case of the last row, the page without a master-data table, so the order of the rows
  // matters to the checks below.
  const auto& c = *ThreadAdapterState().g_CaseInfo;
  // The format error must be noted once, not again by a caller further up.
  EXPECT_EQ(adaptertest::CountOf(c.ErrInfo(), "[Err_ParsingFormat]"), 1u);
  // The engine's log has to name the failed case by its ID.
  EXPECT_NE(EngineLog().find("ID:" + c.ID()), std::string::npos);
}

// 124 characters long. Cut to 100 it ends in "European Patent O", in the middle of a word.
constexpr const char* kLongStatus =
    "Proceedings suspended pending the outcome of the opposition proceedings before the European Patent Office in "
    "Munich, Germany";

TEST_P(DeDpmaTest, LawStatusTable) {
  // The last status row decides LawStatus and its begin date, and the list takes the rows in page
  // order, with a tab before each date. A table with only its header and a page without the table
  // both succeed with empty values.
  const struct {
    const char* page;
    DownMemberRow row;
  } rows[] = {
      {"register.html",
       {"three status rows", wtDownLawStatus, 0, {}, {}, kCase,
        {{"LawStatus", "Patent in force"},
         {"LawStatusBeginDate", "2015-03-05"},
         {"LawStatusList",
          "Request for examination filed\t12.01.2011\r\nPublished application\t19.07.2012\r\n"
          "Patent in force\t05.03.2015\r\n"}},
        {}, true, ""}},
      {"register_utility.html",
       {"only the header row", wtDownLawStatus, 0, {}, {}, kCase, {{"LawStatus", ""}, {"LawStatusList", ""}}, {},
        true, ""}},
      {"register_design.html",
       {"no status table: done without data", wtDownLawStatus, 0, {}, {}, kCase, {{"LawStatusList", ""}}, {}, true,
        ""}},
      {"register_long_status.html",
       {"a status of more than 100 characters is cut in LawStatus only", wtDownLawStatus, 0, {}, {}, kCase,
        {{"LawStatus", std::string(kLongStatus).substr(0, 100)},
         {"LawStatusList", std::string(kLongStatus) + "\t02.02.2016\r\n"}},
        {}, true, ""}},
  };
  for (const auto& r : rows) PlayOn(r.page, r.row);
}

TEST_P(DeDpmaTest, FamilyFormOverTwoPages) {
  site.On({.method = "POST", .path = "/DepatisNet/familie/ergebnis"},
          testsupport::Reply::Ok(adaptertest::SiteFixture("de_depa", "family_basket.html")));
  // PubNO names the case itself, so DE102013204321A1 is missing from the expected family. The
  // entry in small letters stays, because the comparison heeds case.
  presetColumns = {{"IPNO", "DE102011000001.4"}, {"PubNO", "DE102013204321A1"}};
  PlayOn("register.html", {"the family without the case itself", wtDownFamily, 0,
                           {{"/DepatisNet/depatisnet", "de_depa/family_form.html"}}, {}, kCase,
                           {{"Family", "US2014123456A1\r\nde102013204321a1\r\nEP 2345678 A1\r\n"}}, {}, true, ""});
  const auto requests = site.Requests();
  // One request loads the form and one posts it.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].query, "action=familie");
  // The number posted is IPNO without the point and the digit after it: DE102011000001.4 becomes
  // DE102011000001.
  EXPECT_EQ(requests[1].body, "action=familie&f_Pn=DE102011000001&f_inpadoc=1&hitsPerPage=250");

  presetColumns = {{"IPNO", "DE10.2011.4"}};
  PlayOn("register.html", {"a number with two points is cut at the last", wtDownFamily, 0, {}, {}, kCase, {}, {}, true,
                           ""});
  // The "&" on both sides fixes the whole value: DE10.2011.4 must lose only ".4", not everything
  // from the first point on.
  EXPECT_NE(site.Requests().back().body.find("&f_Pn=DE10.2011&"), std::string::npos) << site.Requests().back().body;

  site.On({.method = "POST", .path = "/DepatisNet/familie/ergebnis"},
          testsupport::Reply::Ok(adaptertest::SiteFixture("de_depa", "family_no_basket.html")));
  // A result without a basket ends well here, while the document-search adapter treats the same
  // page as an error.
  PlayOn("register.html", {"no basket: done, nothing stored", wtDownFamily, 0, {}, {}, kCase, {{"Family", ""}}, {},
                           true, ""});
  // A refused post, by contrast, is a failure, and its status and text go into the error.
  site.On({.method = "POST", .path = "/DepatisNet/familie/ergebnis"},
          testsupport::Reply::WithStatus(500, "Internal Server Error"));
  PlayOn("register.html", {"the post fails", wtDownFamily, 0, {}, {}, kCase, {{"Family", ""}}, {}, false,
                           "[WN_DownFamily]:[Err_GetPageDataSend]Status:500;statusText:Internal Server Error\r\n"});
}

TEST_P(DeDpmaTest, DocumentsPageByPage) {
  // The first digit of a page file's name tells the documents apart: 000001 to 000003 belong to
  // A1, 100001 and 100002 to B4.
  PlayOn("register.html", {"two documents of 3 and 2 pages", wtDownDoc, 0, Viewers(), {}, kCase,
                           {{"DocStatusID", "1"}},
                           {"Pages/000001.pdf", "Pages/000003.pdf", "Pages/100001.pdf", "Pages/100002.pdf", "Doc.pdf"},
                           true, ""});
  // The total grows as the viewers are read: it is 3 while only A1 is known and 5 once B4's two
  // pages are added.
  EXPECT_EQ(ProgressTexts(), (std::vector<std::string>{"[WN_DownDoc]:1/3", "[WN_DownDoc]:2/3", "[WN_DownDoc]:3/3",
                                                       "[WN_DownDoc]:4/5", "[WN_DownDoc]:5/5"}));
  const std::string doc = DownloadFolder() + "/Doc.pdf";
  EXPECT_NE(adaptertest::CommandOutput("pdfinfo '" + doc + "'").find("Pages:           5"), std::string::npos);
  const std::string outline = adaptertest::CommandOutput("qpdf --json --json-key=outlines '" + doc + "'");
  const auto first = outline.find("\"DE102011000001A1_1.pdf\"");
  const auto last = outline.find("\"DE102011000001B4_2.pdf\"");
  // Only last needs its own check. If the first title were missing, its npos would be the largest
  // value and the comparison below would fail anyway.
  ASSERT_NE(last, std::string::npos) << outline;
  EXPECT_LT(first, last);
}

TEST_P(DeDpmaTest, CachedPageIsNotFetchedAgain) {
  PlayOn("register.html", {"page 2 of A1 in the cache", wtDownDoc, 0, Viewers(),
                           {{"Pages/000002.pdf", "de_dpma/page.pdf"}}, kCase, {{"DocStatusID", "1"}}, {"Doc.pdf"}, true,
                           ""});
  EXPECT_EQ(RequestsTo(kPages + "A1_2.pdf"), 0u);
  // The neighbouring page is fetched once, so a cached page in the middle doesn't end the walk
  // through the document.
  EXPECT_EQ(RequestsTo(kPages + "A1_3.pdf"), 1u);
}

TEST_P(DeDpmaTest, DocumentFailures) {
  // Each variant starts from the full set and spoils one answer of A1, leaving B4 intact.
  auto otherSource = Viewers();
  otherSource[kA1] = "de_dpma/viewer_other_source.html";
  auto noFrames = Viewers();
  noFrames[kA1] = "de_dpma/viewer_no_frames.html";
  auto noCount = Viewers();
  noCount[kA1 + "/nav"] = "de_dpma/nav_no_count.html";
  // The failures differ in reach. A foreign page source costs only A1, and B4's pages are still
  // fetched, whereas missing frames or an unreadable count end the whole item. No failed row may
  // report "1".
  const DownMemberRow rows[] = {
      // A page that does not open is no page: never merged, asked for again.
      {"a page file in the cache that is no PDF is fetched again", wtDownDoc, 0, Viewers(),
       {{"Pages/000001.pdf", "de_dpma/not_a_pdf.pdf"}}, kCase, {{"DocStatusID", "1"}}, {"Doc.pdf"}, true, ""},
      {"A1's page source does not match: B4 is still fetched, nothing merged", wtDownDoc, 0, otherSource, {}, kCase,
       {{"DocStatusID", "3"}}, {"Pages/100002.pdf"}, false, "[WN_DownDoc]:[Err_ParsingFormat]\r\n[WN_DownDoc]:[Err_Download]"},
      {"a viewer page without frames ends the item", wtDownDoc, 0, noFrames, {}, kCase, {{"DocStatusID", "3"}}, {},
       false, "[Err_Download]"},
      {"a page count that is not a number ends the item", wtDownDoc, 0, noCount, {}, kCase, {{"DocStatusID", "3"}},
       {}, false, "[Err_Download]"},
  };
  for (const auto& row : rows) PlayOn("register.html", row);
  // The first row did make a Doc.pdf, so this looks at the state after the last row, where the
  // unreadable count must leave no merged file.
  EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/Doc.pdf"));

  auto lastPageRefused = Viewers();
  // The entry is taken out so that the row doesn't serve the page and undo the 404 registered
  // next.
  lastPageRefused.erase(kPages + "B4_2.pdf");
  site.On({.path = kPages + "B4_2.pdf"}, testsupport::Reply::WithStatus(404, "Not Found"));
  // Four of the five pages arrive. Since that differs from the count, nothing is merged, but the
  // pages already fetched stay in the cache.
  PlayOn("register.html", {"a page that fails leaves the counts apart", wtDownDoc, 0, lastPageRefused, {}, kCase,
                           {{"DocStatusID", "3"}}, {"Pages/100001.pdf"}, false, "[Err_Download]"});
  EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/Doc.pdf"));
}

TEST_P(DeDpmaTest, NoDocuments) {
  // Without published documents there is no front page and no drawing either, so the document
  // member settles all three statuses at once.
  PlayOn("register_design.html", {"no published documents row", wtDownDoc,
                                  wtDownDocFrontPage | wtDownAbstractPic, {}, {}, kCase,
                                  {{"DocStatusID", "2"}, {"DocFStatusID", "2"}, {"APicStatusID", "2"}}, {}, true, ""});
  // g_ret must carry the bits of both other items, which records them as dealt with although only
  // wtDownDoc was played.
  EXPECT_EQ(ThreadAdapterState().g_ret & (wtDownDocFrontPage | wtDownAbstractPic),
            wtDownDocFrontPage | wtDownAbstractPic);
  // An empty published-documents row is the register saying there is none:
  // "2", never "1" without a file.
  PlayOn("register_empty_documents.html",
         {"a row without links: none published", wtDownDoc, 0, {}, {}, kCase, {{"DocStatusID", "2"}}, {}, true, ""});
  EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/Doc.pdf"));
  // Both answers come from the page in g_Doc alone, without a request.
  EXPECT_EQ(site.RequestCount(), 0u);
}

TEST_P(DeDpmaTest, FrontPageFromFirstPages) {
  // One first page per document is enough, and the links on the register page tell which documents
  // there are, so no viewer is needed.
  PlayOn("register.html", {"every first page cached: no request", wtDownDocFrontPage, 0, {},
                           {{"Pages/000001.pdf", "de_dpma/page.pdf"}, {"Pages/100001.pdf", "de_dpma/page.pdf"}}, kCase,
                           {{"DocFStatusID", "1"}}, {"DocFrontPage.pdf"}, true, ""});
  EXPECT_EQ(site.RequestCount(), 0u);
  const std::string front = DownloadFolder() + "/DocFrontPage.pdf";
  const std::string outline = adaptertest::CommandOutput("qpdf --json --json-key=outlines '" + front + "'");
  // The front-page file has one bookmark for each document, titled with the name of that
  // document's first page.
  EXPECT_NE(outline.find("\"DE102011000001A1_1.pdf\""), std::string::npos) << outline;
  EXPECT_NE(outline.find("\"DE102011000001B4_1.pdf\""), std::string::npos) << outline;

  // With nothing cached the first pages are fetched. DocStatusID stays empty because A1 and B4
  // have further pages.
  PlayOn("register.html", {"first pages fetched", wtDownDocFrontPage, 0, Viewers(), {}, kCase,
                           {{"DocFStatusID", "1"}, {"DocStatusID", ""}}, {"DocFrontPage.pdf"}, true, ""});
  // Page 2 of A1 is on offer but must not be asked for.
  EXPECT_EQ(RequestsTo(kPages + "A1_2.pdf"), 0u);
  EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/Doc.pdf"));
}

TEST_P(DeDpmaTest, FirstPagesOfOnePageDocumentsAreTheDocument) {
  auto served = Viewers();
  // With a count of one page in both documents, the first pages are already the complete text, so
  // one member produces both files and sets both statuses.
  served[kA1 + "/nav"] = "de_dpma/nav_one_page.html";
  served[kB4 + "/nav"] = "de_dpma/nav_one_page.html";
  PlayOn("register.html", {"documents of one page each", wtDownDocFrontPage, 0, served, {}, kCase,
                           {{"DocFStatusID", "1"}, {"DocStatusID", "1"}}, {"Doc.pdf", "DocFrontPage.pdf"}, true, ""});
  // Although DocStatusID is "1", g_ret does not carry the document's bit here, unlike the bits set
  // when there are no documents.
  EXPECT_EQ(ThreadAdapterState().g_ret & wtDownDoc, 0);
}

TEST_P(DeDpmaTest, DrawingPageAsAbstractPicture) {
  // Only A1's viewer is served, and its nav page leads to page 2, the one PDF on offer.
  const std::map<std::string, std::string> served = {{kA1, "de_dpma/viewer_a1.html"},
                                                     {kA1 + "/nav", "de_dpma/nav_a1.html"},
                                                     {kPages + "A1_2.pdf", "de_dpma/page.pdf"}};
  // Differs from served in the nav page alone: the drawing link is there but gives no page number.
  // That is "3", while a page without published documents is "2".
  auto noPage = served;
  noPage[kA1 + "/nav"] = "de_dpma/nav_no_drawing_page.html";
  const struct {
    const char* page;
    DownMemberRow row;
  } rows[] = {
      {"register.html",
       {"the drawing page rendered", wtDownAbstractPic, 0, served, {}, kCase, {{"APicStatusID", "1"}},
        {"Pages/000002.pdf", "AbstractPic.jpg", "Thumbnail.jpg"}, true, ""}},
      {"register.html",
       {"a drawing link without a page", wtDownAbstractPic, 0, noPage, {}, kCase, {{"APicStatusID", "3"}}, {}, false,
        "[WN_DownAbstractPic]:[Err_ParsingFormat]\r\n[WN_DownAbstractPic]:[Err_Download]"}},
      {"register_design.html",
       {"no published documents", wtDownAbstractPic, 0, {}, {}, kCase, {{"APicStatusID", "2"}}, {}, true, ""}},
  };
  // The rows run in this order on one site, and the second serves its own nav page over the first
  // one's.
  for (const auto& r : rows) PlayOn(r.page, r.row);
}

TEST_P(DeDpmaTest, CachedDrawingPageIsRenderedWithoutFetch) {
  PlayOn("register.html", {"the drawing page in the cache", wtDownAbstractPic, 0,
                           {{kA1, "de_dpma/viewer_a1.html"}, {kA1 + "/nav", "de_dpma/nav_a1.html"}},
                           {{"Pages/000002.pdf", "de_dpma/page.pdf"}}, kCase, {{"APicStatusID", "1"}},
                           {"AbstractPic.jpg", "Thumbnail.jpg"}, true, ""});
  EXPECT_EQ(RequestsTo(kPages + "A1_2.pdf"), 0u);
  // The nav page is still read once, since it alone tells that the drawing is on page 2. The cache
  // saves only the PDF.
  EXPECT_EQ(RequestsTo(kA1 + "/nav"), 1u);
}

// TEST_P bodies run only through an instantiation, so this line is what makes the suite run, with
// Sqlite as its one engine.
INSTANTIATE_TEST_SUITE_P(Sqlite, DeDpmaTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
