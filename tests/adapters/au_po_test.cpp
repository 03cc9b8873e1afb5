// The Australian office adapter over its fixture pages: the case data of
// the application-details page, the published documents (merged,
// one missing, none listed, for the front page), and the list walks over
// two result pages and a details page.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/adapters/site_rows.h"

namespace {

using namespace brivo;
using adaptertest::DownMemberRow;

// Names the adapter class to Play and WalkWith, so the case items and the list walks run against
// the same adapter.
constexpr const char* kClass = "clsAU_POServer";

// Paths of the two documents details.html lists. They serve as keys in the maps from path to
// fixture file; a path left out of such a map answers 404.
const std::string kDocumentA1 = "/ols/auspat/pdfSource/AU2010201234A1.pdf";
const std::string kDocumentB2 = "/ols/auspat/pdfSource/AU2010201234B2.pdf";

class AuPoTest : public adaptertest::SiteWorld {
 protected:
  // The case page as the engine leaves it before the items run.
  void LoadCasePage(const std::string& file) {
    html::Document doc;
    doc.Write(adaptertest::SiteFixture("au_po", file), site.Url("/ols/auspat/applicationDetails.do"));
    // The page goes into shared adapter state, not to Play as an argument, so it has to be loaded
    // before Play and stays there until another page replaces it.
    ThreadAdapterState().g_Doc = doc;
  }
  void PlayOn(const std::string& page, const DownMemberRow& row) {
    LoadCasePage(page);
    Play(kClass, row);
  }
  void Walk(int32_t workType) { WalkWith(kClass, workType); }
};

TEST_P(AuPoTest, CaseData) {
  // An empty expected value means the column must be blank. In the last row even CountryCode is
  // blank, though the other pages give AU: a page without an application number leaves none of
  // these columns filled.
  const struct {
    const char* page;
    DownMemberRow row;
  } rows[] = {
      {"details.html",
       {"every label, two applicants, the inner priority and class tables", wtDownBasicInf, 0, {}, {}, "",
        {{"AppNO", "2010201234"},
         {"Name", "Widget & hinge assembly"},
         {"CaseTypeID", "2"},
         {"Inventor", "Smith, John"},
         {"Agent", "Patent Attorneys Pty Ltd"},
         {"Agency", "Level 5, 1 Collins St, Melbourne, VIC, 3000"},
         {"AppDate", "2010-01-15"},  // shown day first
         {"PubDate", "2010-08-05"},
         {"Applicant", "Widget Co & Sons\r\nHinge Holdings Ltd"},
         {"ApplicantAddress", "1 Main Rd, Sydney, NSW, 2000"},
         {"IntAppNO", "PCT/AU2009/001234"},
         {"IntPubNO", "WO2010/081234"},
         {"IntPubDate", "2010-07-22"},
         {"EnterCountryDate", "2011-03-01"},
         {"Priority", "2009900123\t12/01/2009\tAU\t"},
         {"IntClass", "C07D401/04;A61K31/44"},
         {"NatClass", "C07D401/04"},
         {"CountryCode", "AU"}},
        {}, true, ""}},
      {"details_plain.html",
       {"a blank before Standard, a filing date cell with attributes, no applicant", wtDownBasicInf, 0, {}, {}, "",
        {{"AppNO", "2011100002"},
         {"CaseTypeID", "99"},
         {"AppDate", ""},
         {"Applicant", ""},
         {"Priority", ""},
         {"IntClass", ""},
         {"CountryCode", "AU"}},
        {}, true, ""}},
      {"no_number.html",
       {"no application number: parse failure, saved page failed", wtDownBasicInf, wtSaveHtmlPage, {}, {}, "",
        {{"AppNO", ""}, {"Name", ""}, {"CountryCode", ""}, {"HtmlStatusID", "3"}}, {}, false,
        "[Err_ParsingFormat]"}},
  };
  for (const auto& r : rows) PlayOn(r.page, r.row);
}

TEST_P(AuPoTest, PublishedDocuments) {
  const std::map<std::string, std::string> both = {{kDocumentA1, "au_po/document_a1.pdf"}, {kDocumentB2, "au_po/document_b2.pdf"}};
  // The expected status follows the outcome: 1 when the file is made, 2 when the page lists no
  // documents, which still counts as success. That row asks for wtDownDoc alone, yet expects
  // DocFStatusID to become 2 as well. The two documents are kept under numbers 100000 apart,
  // 000001 and 100001.
  const struct {
    const char* page;
    DownMemberRow row;
  } rows[] = {
      {"details.html",
       {"two documents merged", wtDownDoc, 0, both, {}, "{server}/ols/auspat/applicationDetails.do",
        {{"DocStatusID", "1"}}, {"Pages/000001.pdf", "Pages/100001.pdf", "Doc.pdf"}, true, ""}},
      {"details.html",
       {"cached files are not fetched again", wtDownDoc, 0, {},
        {{"Pages/000001.pdf", "au_po/document_a1.pdf"}, {"Pages/100001.pdf", "au_po/document_b2.pdf"}},
        "{server}/ols/auspat/applicationDetails.do", {{"DocStatusID", "1"}}, {"Doc.pdf"}, true, ""}},
      {"details_plain.html",
       {"no document list", wtDownDoc, 0, {}, {}, "{server}/ols/auspat/applicationDetails.do",
        {{"DocStatusID", "2"}, {"DocFStatusID", "2"}}, {}, true, ""}},
      {"details.html",
       {"front page from the first pages", wtDownDocFrontPage, 0, both, {},
        "{server}/ols/auspat/applicationDetails.do", {{"DocFStatusID", "1"}}, {"DocFrontPage.pdf"}, true, ""}},
  };
  for (const auto& r : rows) {
    // Empties the server's request log, so that requests made for one row are not counted for the
    // next.
    site.ClearRequests();
    PlayOn(r.page, r.row);
  }
}

// The second document is not served: the first stays in the pages
// folder for a later run, nothing is merged, and the front page is not made.
TEST_P(AuPoTest, OneDocumentMissing) {
  const std::map<std::string, std::string> firstOnly = {{kDocumentA1, "au_po/document_a1.pdf"}};
  // Both items need the same downloads, so they fail alike on the 404 for the second document;
  // they differ in the status column that becomes 3.
  const DownMemberRow rows[] = {
      {"document", wtDownDoc, 0, firstOnly, {}, "{server}/ols/auspat/applicationDetails.do",
       {{"DocStatusID", "3"}}, {"Pages/000001.pdf"}, false, "[Err_GetPageDataSend]Status:404"},
      {"front page", wtDownDocFrontPage, 0, firstOnly, {}, "{server}/ols/auspat/applicationDetails.do",
       {{"DocFStatusID", "3"}}, {"Pages/000001.pdf"}, false, "[Err_GetPageDataSend]Status:404"},
  };
  for (const DownMemberRow& row : rows) {
    PlayOn("details.html", row);
    // The error text must hold the general download mark as well as the status text given in the
    // row.
    EXPECT_NE(ThreadAdapterState().g_CaseInfo->ErrInfo().find("[Err_Download]"), std::string::npos) << ThreadAdapterState().g_CaseInfo->ErrInfo();
    // Absence needs its own checks: a row's file list names files that must exist, not all that
    // do. The bookmark test below, for example, lists Doc.pdf alone although the same download
    // also leaves files under Pages.
    EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/Doc.pdf"));
    EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/DocFrontPage.pdf"));
  }
}

TEST_P(AuPoTest, MergedDocumentHasABookmarkPerDocument) {
  LoadCasePage("details.html");
  Play(kClass, {"merged", wtDownDoc, 0, {{kDocumentA1, "au_po/document_a1.pdf"}, {kDocumentB2, "au_po/document_b2.pdf"}}, {},
                "{server}/ols/auspat/applicationDetails.do", {{"DocStatusID", "1"}}, {"Doc.pdf"}, true, ""});
  const std::string doc = DownloadFolder() + "/Doc.pdf";
  // pdfinfo pads its labels to a fixed column, so the blanks before the 2 are part of the match.
  EXPECT_NE(adaptertest::CommandOutput("pdfinfo '" + doc + "'").find("Pages:           2"), std::string::npos);
  const std::string outline = adaptertest::CommandOutput("qpdf --json --json-key=outlines '" + doc + "'");
  // Bookmark titles are not the served file names: AU2010201234A1.pdf appears as
  // AU2010201234-A1_1.pdf, with a dash before A1 and _1 after it.
  for (const char* title : {"AU2010201234-A1_1.pdf", "AU2010201234-B2_1.pdf"})
    EXPECT_NE(outline.find(title), std::string::npos) << outline;
}

TEST_P(AuPoTest, ResultListOverTwoPages) {
  // Just the second page needs a route, because ShowPage below hands the first one straight to the
  // browser.
  for (const char* page : {"results_2.html"})
    site.On({.path = std::string("/ols/auspat/") + page},
            testsupport::Reply::Ok(adaptertest::SiteFixture("au_po", page)));
  // Has to be set before the walk; the elapsed-time check below expects the pause between the
  // pages to last at least this long.
  ThreadAdapterState().g_Site->SetPageInterval("2000");
  ShowPage(adaptertest::SiteFixture("au_po", "results_1.html"), "/ols/auspat/results_1.html");
  const uint32_t before = clock.TickCount();
  // One Walk handles one page: the first call reads results_1.html and moves on, the second reads
  // results_2.html.
  for (int page = 0; page < 2; ++page) Walk(wtGetIPList | wtAutoNextIPList | wtDownBasicInf);

  // " Next > " is clicked once; "next" on the second page is no control.
  ASSERT_EQ(browser->Clicks().size(), 1u);
  EXPECT_EQ(browser->LocationURL(), site.Url("/ols/auspat/results_2.html"));
  EXPECT_GE(clock.TickCount() - before, 2000u);
  EXPECT_EQ(Count("SiteID = '7'"), "3");
  EXPECT_EQ(Count("IPNO = 'AU2009999999'"), "0");  // a row without "searchmeta"
  // The case is looked up by its number with the AU prefix, while AppNO holds the bare digits.
  // CaseTypeID is 99 here, although the details page of the same application gives 2 in CaseData.
  EXPECT_EQ(Stored("AU2010201234", "AppNO, Name, CountryCode, CaseTypeID, URL"),
            "2010201234|Widget & hinge assembly|AU|99|" +
                site.Url("/ols/auspat/applicationDetails.do?applicationNo=2010201234"));
  EXPECT_EQ(Stored("AU2012300003", "AppNO, Name"), "2012300003|Hinge pin");
  // One report per Walk call. The assert guards the index below, where ret is the list flag alone,
  // not the combination passed in.
  ASSERT_EQ(controller->reports.size(), 2u);
  EXPECT_EQ(controller->reports[0].ret, wtGetIPList);
}

TEST_P(AuPoTest, PagesWithoutWhatTheWalkReads) {
  struct Row {
    const char* page;
    const char* stored;  // cases stored
  };
  const Row rows[] = {
      {"results_no_column.html", "0"},  // "Application No." is not the number column
      {"no_number.html", "0"},          // a details page without its number
      {"details_plain.html", "1"},      // a details page
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.page);
    // Starts each row from an empty table, so the count belongs to that page alone. The last row's
    // case survives the loop and is read after it.
    Exec("DELETE FROM CaseInfo");
    controller->reports.clear();
    // All rows are shown at the same address, so the differing results come from the page content.
    ShowPage(adaptertest::SiteFixture("au_po", row.page), "/ols/auspat/applicationDetails.do?applicationNo=1");
    Walk(wtGetIPList | wtAutoNextIPList | wtDownBasicInf);
    EXPECT_EQ(Count("SiteID = '7'"), row.stored);
    // Wrapping one side in std::string compares the text; two const char pointers would compare
    // addresses.
    EXPECT_EQ(ThreadAdapterState().g_ret, row.stored == std::string("1") ? wtGetIPList : wtFailedGetList);
  }
  EXPECT_TRUE(browser->Clicks().empty());
  // The stored URL keeps the address shown, with applicationNo=1, while AppNO comes from the page
  // itself.
  EXPECT_EQ(Stored("AU2011100002", "AppNO, Name, URL, CaseTypeID"),
            "2011100002|Gadget stand|" + site.Url("/ols/auspat/applicationDetails.do?applicationNo=1") + "|99");
}

INSTANTIATE_TEST_SUITE_P(Sqlite, AuPoTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
