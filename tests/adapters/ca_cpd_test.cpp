// The Canadian patents database adapter over its fixture pages: the
// summary page's fields (PCT and national cases) with the claims page, the
// representative drawing, the administrative status, and the document by
// sections (a row without link, the front page, a failed merge).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/text/utf16.h"
#include "tests/adapters/site_rows.h"

namespace {

using namespace brivo;
using adaptertest::DownMemberRow;

constexpr const char* kClass = "clsCA_CPDServer";
const std::string kCase = "{server}/opic-cipo/cpd/eng/patent/2512345/summary.html";
const std::string kNational = "{server}/opic-cipo/cpd/eng/patent/2600001/summary.html";
const std::string kSections = "/opic-cipo/cpd/eng/patent/2512345/";

class CaCpdTest : public adaptertest::SiteWorld {
 protected:
  // The summary page as the engine leaves it before the items run.
  void PlayOn(const std::string& page, const DownMemberRow& row) {
    html::Document doc;
    doc.Write(adaptertest::SiteFixture("ca_cpd", page), site.Url("/opic-cipo/cpd/eng/patent/summary.html"));
    ThreadAdapterState().g_Doc = doc;
    Play(kClass, row);
  }
  std::map<std::string, std::string> AllSections() const {
    return {{kSections + "description.pdf", "ca_cpd/section_description.pdf"},
            {kSections + "claims.pdf", "ca_cpd/section_claims.pdf"},
            {kSections + "drawings.pdf", "ca_cpd/section_drawings.pdf"}};
  }
};

TEST_P(CaCpdTest, BibliographicData) {
  const struct {
    const char* page;
    DownMemberRow row;
  } rows[] = {
      {"summary.html",
       {"a PCT case with its claims", wtDownBasicInf, 0,
        {{"/opic-cipo/cpd/eng/patent/2512345/claims.html", "ca_cpd/claims.html"}}, {}, kCase,
        {{"Name", "WIDGET WITH A HINGE"},
         {"Abstract", "A widget has a hinge that turns."},
         {"IntClass", "E05D 3/02 (2006.01)"},
         {"Inventor", "SMITH, JOHN (Canada)"},
         {"Applicant", "WIDGET CORP. (Canada)"},
         {"Agency", "SMART & BIGGAR"},
         {"RegDate", "2010-06-15"},
         {"IntAppDate", "2005-03-01"},
         {"IntPubDate", "2005-09-15"},
         {"IntAppNO", "CA2005000123"},
         {"IntPubNO", "WO2005/012345"},
         {"AppDate", ""},
         {"PubDate", ""},
         {"Priority",
          "Application No.\tCountry/Territory\tDate\r\n60/123,456\tUnited States of America\t2004-03-02\r\n"},
         {"Claims", "1. A widget comprising a hinge. 2. The widget of claim 1, wherein the hinge turns."}},
        {}, true, ""}},
      {"summary_national.html",
       {"a national case whose claims page fails: done all the same", wtDownBasicInf, 0, {}, {}, kNational,
        {{"Name", "GADGET STAND"},
         {"AppDate", "2007-05-02"},
         {"PubDate", "2008-11-02"},
         {"IntAppNO", ""},
         {"IntAppDate", ""},
         {"Priority", ""},
         {"Claims", ""}},
        {}, true, "[Err_GetPageDataSend]Status:404;statusText:"}},
      {"summary_national.html",
       {"a claims request nobody answers still says so", wtDownBasicInf, 0, {}, {},
        "http://127.0.0.1:1/opic-cipo/cpd/eng/patent/2600001/summary.html", {{"Name", "GADGET STAND"}}, {}, true,
        "[Err_GetPageDataSend]A connection with the server could not be established ("}},
      {"summary_no_title.html",
       {"no title: the item fails, the page is not saved", wtDownBasicInf, wtSaveHtmlPage, {}, {}, kCase,
        {{"Name", ""}, {"HtmlStatusID", "3"}}, {}, false, "[WN_DownBasicInf]:"}},
  };
  for (const auto& r : rows) PlayOn(r.page, r.row);
}

TEST_P(CaCpdTest, DrawingAndStatus) {
  const struct {
    const char* page;
    DownMemberRow row;
  } rows[] = {
      {"summary.html",
       {"the width60 image before the alt text", wtDownAbstractPic, 0,
        {{"/opic-cipo/cpd/page/2512345_rep.png", "ca_cpd/drawing.png"}}, {}, kCase, {{"APicStatusID", "1"}},
        {"AbstractPic.jpg"}, true, ""}},
      {"summary_national.html",
       {"no drawing", wtDownAbstractPic, 0, {}, {}, kNational, {{"APicStatusID", "2"}}, {}, true, ""}},
      {"summary_national.html",
       {"no status link", wtDownLawStatus, 0, {}, {}, kNational, {{"LawStatus", ""}}, {}, true, ""}},
      {"summary.html",
       {"status page fails", wtDownLawStatus, 0, {}, {}, kCase, {{"LawStatus", ""}}, {}, false,
        "[Err_GetPageDataSend]Status:404"}},
      {"summary.html",
       {"eighty status rows", wtDownLawStatus, 0,
        {{"/opic-cipo/cpd/eng/patent/2512345/administrativeStatus.html", "ca_cpd/status.html"}}, {}, kCase,
        {{"LawStatus", "Granted"}, {"LawStatusBeginDate", "2010-06-15"}}, {}, true, ""}},
  };
  for (const auto& r : rows) PlayOn(r.page, r.row);
  const std::string list = ThreadAdapterState().g_CaseInfo->LawStatusList();
  // Cut at 1000 UTF-16 units: the character outside the BMP counts twice.
  EXPECT_EQ(text::Utf16Length(list), 1000u);
  EXPECT_EQ(list.rfind("Description\tDate\r\nEvent number 0 recorded \U00020000\t2009-01-01\r\n", 0), 0u) << list;
}

TEST_P(CaCpdTest, DocumentBySections) {
  const struct {
    const char* page;
    DownMemberRow row;
  } rows[] = {
      {"summary.html",
       {"three sections merged, the row without link skipped", wtDownDoc, 0, AllSections(), {}, kCase,
        {{"DocStatusID", "1"}}, {"Pages/000001.pdf", "Pages/000003.pdf", "Pages/000004.pdf", "Doc.pdf"}, true, ""}},
      {"summary.html",
       {"front page: the first section only", wtDownDocFrontPage, 0, {}, {}, kCase,
        {{"DocFStatusID", "1"}, {"DocStatusID", ""}}, {"Pages/000001.pdf", "DocFrontPage.pdf"}, true, ""}},
      {"summary.html",
       // A page that does not open is no page: never merged, asked for again.
       {"a section file in the cache that is no PDF is fetched again", wtDownDoc, 0, AllSections(),
        {{"Pages/000001.pdf", "ca_cpd/000001.pdf"}}, kCase, {{"DocStatusID", "1"}}, {"Doc.pdf"}, true, ""}},
      {"summary.html",
       {"a section that comes as no PDF: no document", wtDownDoc, 0, {{kSections + "description.pdf", "ca_cpd/000001.pdf"}}, {},
        kCase, {{"DocStatusID", "3"}}, {}, false, "[Err_Download]"}},
      {"summary_no_title.html",
       {"no sections table", wtDownDoc, 0, {}, {}, kCase, {{"DocStatusID", "2"}, {"DocFStatusID", "2"}}, {}, true,
        ""}},
  };
  for (const auto& r : rows) {
    site.ClearRequests();
    PlayOn(r.page, r.row);
  }
  EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/Doc.pdf"));
}

TEST_P(CaCpdTest, MergedSectionsKeepTheirTitlesAndReferer) {
  PlayOn("summary.html", {"merged", wtDownDoc, 0, AllSections(), {}, kCase, {{"DocStatusID", "1"}}, {"Doc.pdf"},
                          true, ""});
  const std::string doc = DownloadFolder() + "/Doc.pdf";
  EXPECT_NE(adaptertest::CommandOutput("pdfinfo '" + doc + "'").find("Pages:           3"), std::string::npos);
  const std::string outline = adaptertest::CommandOutput("qpdf --json --json-key=outlines '" + doc + "'");
  const auto description = outline.find("\"Description\"");
  const auto claims = outline.find("\"Claims\"");
  const auto drawings = outline.find("\"Drawings\"");
  ASSERT_NE(drawings, std::string::npos) << outline;
  EXPECT_LT(description, claims);
  EXPECT_LT(claims, drawings);
  const auto requests = site.Requests();
  ASSERT_EQ(requests.size(), 3u);
  for (const auto& request : requests)
    EXPECT_EQ(request.Header("Referer"), site.Url("/opic-cipo/cpd/eng/patent/2512345/summary.html"));
}

TEST_P(CaCpdTest, SectionMissing) {
  auto served = AllSections();
  served.erase(kSections + "claims.pdf");
  PlayOn("summary.html", {"claims section missing", wtDownDoc, 0, served, {}, kCase, {{"DocStatusID", "3"}},
                          {"Pages/000001.pdf", "Pages/000004.pdf"}, false, "[Err_GetPageDataSend]Status:404"});
  EXPECT_NE(ThreadAdapterState().g_CaseInfo->ErrInfo().find("[Err_Download]"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/Doc.pdf"));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, CaCpdTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace

namespace {

using namespace brivo;

class CaCpdWalkTest : public adaptertest::WalkWorld {
 protected:
  void Walk(int32_t workType) { WalkWith("clsCA_CPDServer", workType); }
};

// Two result pages: the first clicks on after the site's interval, the
// second has no next image and stops at its row without link.
TEST_P(CaCpdWalkTest, ResultListOverTwoPages) {
  site.On({.path = "/opic-cipo/cpd/eng/results_2.html"},
          testsupport::Reply::Ok(adaptertest::SiteFixture("ca_cpd", "results_2.html")));
  ThreadAdapterState().g_Site->SetPageInterval("1500");
  ShowPage(adaptertest::SiteFixture("ca_cpd", "results_1.html"), "/opic-cipo/cpd/eng/results_1.html");
  const uint32_t before = clock.TickCount();
  for (int page = 0; page < 2; ++page) Walk(wtGetIPList | wtAutoNextIPList | wtDownBasicInf);

  ASSERT_EQ(browser->Clicks().size(), 1u);
  EXPECT_GE(clock.TickCount() - before, 1500u);
  EXPECT_EQ(Stored("CA2512345", "AppNO, Name, CountryCode, CaseTypeID, URL"),
            "2512345|WIDGET WITH A HINGE|CA|99|" +
                site.Url("/opic-cipo/cpd/eng/patent/2512345/summary.html?query=widget"));
  EXPECT_EQ(Count("IPNO = 'CA2700002'"), "1");
  EXPECT_EQ(Count("IPNO IN ('CA2700003', 'CA2700004')"), "0");  // the row without link ends the page
  EXPECT_EQ(ThreadAdapterState().g_ret, wtFailedGetList);
  ASSERT_EQ(controller->reports.size(), 2u);
  EXPECT_EQ(controller->reports[0].ret, wtGetIPList);
}

TEST_P(CaCpdWalkTest, SummaryPageByItsAddress) {
  struct Row {
    const char* address;
    const char* stored;  // cases stored from the summary page
  };
  const Row rows[] = {
      {"/opic-cipo/cpd/eng/patent/2512345/summary.html?query=widget", "1"},
      {"/opic-cipo/cpd/eng/patent/2512345/summary.html", "0"},  // walked as a results page: none there
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    Exec("DELETE FROM CaseInfo");
    ShowPage(adaptertest::SiteFixture("ca_cpd", "summary.html"), row.address);
    Walk(wtGetIPList | wtDownBasicInf);
    EXPECT_EQ(Count("IPNO = 'CA2512345' AND AppNO = '2512345' AND Name = 'WIDGET WITH A HINGE' AND URL = '" +
                    site.Url(row.address) + "' AND CaseTypeID = '99'"),
              row.stored);
  }
  ShowPage(adaptertest::SiteFixture("ca_cpd", "summary_no_title.html"), "/x/summary.html?id=1");
  Walk(wtGetIPList | wtDownBasicInf);
  EXPECT_EQ(Count("IPNO = 'CA'"), "0");
  EXPECT_EQ(ThreadAdapterState().g_ret, 0);
  // A page whose number is empty stores no case under a bare "CA".
  Exec("DELETE FROM CaseInfo");
  ShowPage(adaptertest::SiteFixture("ca_cpd", "summary_no_number.html"), "/x/summary.html?id=2");
  Walk(wtGetIPList | wtDownBasicInf);
  EXPECT_EQ(Count("1 = 1"), "0");
  EXPECT_EQ(ThreadAdapterState().g_ret, wtFailedGetList);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, CaCpdWalkTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
