// The German document-search adapter over its fixture pages: the
// bibliography table, the PDF page viewer for the document, front page and
// drawing page, the family form, and the law status read from the register.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "dal/state/library_state.h"
#include "tests/adapters/site_rows.h"

namespace {

using namespace brivo;
using adaptertest::DownMemberRow;

// Runs the members of one adapter class against fixture pages and checks what they leave behind.
// PlayOn puts a page into ThreadAdapterState().g_Doc and then plays a DownMemberRow, which names
// the member, the answers to serve, the files already cached and the columns, files and error text
// expected afterwards. A status column ends as "1" when the file was made, "2" when the page
// offers none and "3" after a failure. The site's answers and its request log are shared by the
// plays of one test, so the order of plays matters.
constexpr const char* kClass = "clsDE_DEPAServer";
const std::string kCase = "{server}/DepatisNet/depatisnet?action=bibdat&docid=DE102013204321A1";
const std::string kViewer = "/DepatisNet/viewer/DE102013204321A1";
// Ends in an underscore so that a page number and ".pdf" complete it. It also serves as the prefix
// that picks the page requests out of the log.
const std::string kPages = "/DepatisNet/depatisnet/DE102013204321A1_";

class DeDepaTest : public adaptertest::SiteWorld {
 protected:
  void SetUp() override {
    SiteWorld::SetUp();
    // A skip or fatal failure in the base SetUp still returns here normally, so without this check
    // the UPDATE would run on a world that was not set up.
    if (IsSkipped() || HasFatalFailure()) return;
    // Both addresses are redirected because the law status is read from the register while the
    // other items use the document search.
    for (const char* setting : {"DEPATISnetServer", "DPMARegisterServer"})
      Exec("UPDATE SystemConfig SET Value = '" + site.Url("") + "' WHERE NameE = '" + setting + "'");
    // The settings are cached per thread. Without the reset, an address read before the UPDATE
    // could still be used.
    korm::dal::ThreadState().g_SystemConfigCache.reset();
  }
  // The case page as the engine leaves it before the items run.
  void PlayOn(const std::string& page, const DownMemberRow& row) {
    std::string text = adaptertest::SiteFixture("de_depa", page);
    // The search starts again from the front after each replacement, which ends only because the
    // site's address does not itself contain "{server}". The 8 is the length of that placeholder.
    for (auto at = text.find("{server}"); at != std::string::npos; at = text.find("{server}"))
      text.replace(at, 8, site.Url(""));
    html::Document doc;
    doc.Write(text, site.Url("/DepatisNet/depatisnet?action=bibdat&docid=DE102013204321A1"));
    ThreadAdapterState().g_Doc = doc;
    DownMemberRow played = row;
    // A row's own columns win over presetColumns, and the two are not merged. A row with an empty
    // before therefore can't ask for a blank case while presetColumns is filled.
    if (played.before.empty()) played.before = presetColumns;
    Play(kClass, played);
  }
  // Columns the cases of the next rows carry before their member runs.
  std::map<std::string, std::string> presetColumns;
  // Viewer(4) gives five entries: the viewer page and the PDFs ending in _1 to _4, all four from
  // the same one fixture. Viewer(0) gives the viewer page alone.
  static std::map<std::string, std::string> Viewer(int pages) {
    std::map<std::string, std::string> served = {{kViewer, "de_depa/viewer.html"}};
    for (int p = 1; p <= pages; ++p) served[kPages + std::to_string(p) + ".pdf"] = "de_depa/page.pdf";
    return served;
  }
  std::vector<testsupport::RecordedRequest> RequestsTo(const std::string& prefix) const {
    std::vector<testsupport::RecordedRequest> found;
    // rfind with position 0 can match only at the start, so this is a prefix test. It looks at the
    // path without the query, which is recorded apart.
    for (const auto& request : site.Requests())
      if (request.path.rfind(prefix, 0) == 0) found.push_back(request);
    return found;
  }
};

TEST_P(DeDepaTest, Bibliography) {
  // Old values make overwriting visible: the second row expects Priority and OthCited to be
  // emptied, and NatClass to become A47B 9/00 with nothing left of E05D 1/00.
  presetColumns = {{"NatClass", "E05D 1/00"}, {"Priority", "old"}, {"OthCited", "old"}};
  const struct {
    const char* page;
    DownMemberRow row;
  } rows[] = {
      {"case.html",
       {"every label of the table", wtDownBasicInf, 0, {}, {}, kCase,
        {{"Name", "Hinged widget for doors"},
         {"Applicant", "Widget GmbH, 80331 München, DE"},
         {"Inventor", "Müller, Hans, 80331 München, DE"},
         {"AppDate", "2013-03-12"},
         {"AppNO", "102013204321"},
         {"CountryCode", "DE"},
         {"PubDate", "2014-09-18"},
         {"Priority", "US 61/123,456\t13.03.2012\r\nUS201261123456P\r\nUS 61/234,567 14.04.2012"},
         {"IntClass", "E05D 3/02;E05D 7/00"},
         {"NatClass", "E05D 1/00;E05D 11/00"},
         {"Abstract", "A widget has a hinge that turns."},
         {"Cited", "DE 10 2005 012 345 A1\r\nUS 2004/0123456 A1"},
         {"OthCited", "Smith, Hinges, 2001"},
         {"PubNO", ""},
         {"CaseTypeID", ""}},
        {}, true, ""}},
      {"case_no_viewer.html",
       {"a priority row without value, a main national class", wtDownBasicInf, 0, {}, {}, kCase,
        {{"Priority", ""}, {"NatClass", "A47B 9/00"}, {"IntClass", ""}, {"OthCited", ""}}, {}, true, ""}},
      {"case_no_table.html",
       {"no bibliography table", wtDownBasicInf, wtSaveHtmlPage, {}, {}, kCase,
        {{"HtmlStatusID", "3"}, {"Name", ""}}, {}, false, "[WN_DownBasicInf]:[Err_ParsingFormat]\r\n"}},
      {"case_no_content.html",
       {"no content element: a run-time error", wtDownBasicInf, wtSaveHtmlPage, {}, {}, kCase,
        {{"HtmlStatusID", "3"}}, {}, false, "[WN_DownBasicInf]:"}},
  };
  for (const auto& r : rows) PlayOn(r.page, r.row);
  // g_CaseInfo now belongs to the last row, the page without a content element. Its run-time error
  // must not be reported as a format error, which is what the row before it expects for a missing
  // table.
  EXPECT_EQ(ThreadAdapterState().g_CaseInfo->ErrInfo().find("[Err_ParsingFormat]"), std::string::npos);
}

TEST_P(DeDepaTest, DocumentOfFourPages) {
  PlayOn("case.html", {"four pages from the first viewer link", wtDownDoc, 0, Viewer(4), {}, kCase,
                       {{"DocStatusID", "1"}}, {"Pages/000001.pdf", "Pages/000004.pdf", "Doc.pdf"}, true, ""});
  const auto pages = RequestsTo(kPages);
  ASSERT_EQ(pages.size(), 4u);
  // Index 2 is the third request. The page number appears both in the path and as pdfpage, while
  // NrFaxPages stays at the total of 4.
  EXPECT_EQ(pages[2].path, kPages + "3.pdf");
  EXPECT_EQ(pages[2].query, "action=pdf&docid=DE102013204321A1&NrFaxPages=4&pdfpage=3");
  const std::string doc = DownloadFolder() + "/Doc.pdf";
  EXPECT_NE(adaptertest::CommandOutput("pdfinfo '" + doc + "'").find("Pages:           4"), std::string::npos);
  const std::string outline = adaptertest::CommandOutput("qpdf --json --json-key=outlines '" + doc + "'");
  // The bookmarks are titled with six-digit page numbers ending in .tif, although the cached pages
  // are named Pages/000001.pdf and so on.
  EXPECT_NE(outline.find("\"000001.tif\""), std::string::npos) << outline;
  EXPECT_NE(outline.find("\"000004.tif\""), std::string::npos) << outline;
}

TEST_P(DeDepaTest, DocumentFailures) {
  // No page PDFs are served here, since a viewer whose page source can't be read must stop the
  // member before it asks for one.
  auto otherSource = Viewer(0);
  otherSource[kViewer] = "de_depa/viewer_other_source.html";
  const struct {
    const char* page;
    DownMemberRow row;
  } rows[] = {
      {"case_no_viewer.html",
       {"no viewer link", wtDownDoc, wtDownDocFrontPage, {}, {}, kCase, {{"DocStatusID", "2"}, {"DocFStatusID", "2"}},
        {}, true, ""}},
      {"case.html",
       {"a page source that does not match", wtDownDoc, 0, otherSource, {}, kCase, {{"DocStatusID", "3"}}, {}, false,
        "[WN_DownDoc]:[Err_ParsingFormat]\r\n[WN_DownDoc]:[Err_Download]"}},
  };
  for (const auto& r : rows) PlayOn(r.page, r.row);
  // Registered by hand because the row below serves nothing itself.
  site.On({.path = kViewer}, testsupport::Reply::Ok(adaptertest::SiteFixture("de_depa", "viewer_no_count.html")));
  PlayOn("case.html", {"a page count that is not a number", wtDownDoc, 0, {}, {}, kCase, {{"DocStatusID", "3"}}, {},
                       false, "[Err_Download]"});
  // Neither a missing link, a foreign page source nor an unreadable count may lead to a page
  // request.
  EXPECT_TRUE(RequestsTo(kPages).empty());
}

TEST_P(DeDepaTest, FrontPageFromTheFirstPage) {
  // All four pages are on offer, but the front page needs only the first. DocStatusID stays empty
  // because one page of four is not the whole document.
  PlayOn("case.html", {"page 1 fetched and copied", wtDownDocFrontPage, 0, Viewer(4), {}, kCase,
                       {{"DocFStatusID", "1"}, {"DocStatusID", ""}}, {"Pages/000001.pdf", "DocFrontPage.pdf"}, true,
                       ""});
  EXPECT_EQ(RequestsTo(kPages).size(), 1u);
  // Empties the log so that the count below covers the second play alone.
  site.ClearRequests();
  PlayOn("case.html", {"page 1 in the cache: no request", wtDownDocFrontPage, 0, {},
                       {{"Pages/000001.pdf", "de_depa/page.pdf"}}, kCase, {{"DocFStatusID", "1"}},
                       {"DocFrontPage.pdf"}, true, ""});
  // With page 1 cached, not even the viewer page is asked for.
  EXPECT_EQ(site.RequestCount(), 0u);
}

TEST_P(DeDepaTest, DrawingPageAsAbstractPicture) {
  // Page 3 is the only PDF with an answer, and the number has to come from the nav page, as the
  // first viewer link would lead to page 1.
  const std::map<std::string, std::string> served = {{kViewer + "/drawings", "de_depa/viewer.html"},
                                                     {kViewer + "/nav", "de_depa/nav.html"},
                                                     {kPages + "3.pdf", "de_depa/page.pdf"}};
  PlayOn("case.html", {"the drawing page from the last viewer link", wtDownAbstractPic, 0, served, {}, kCase,
                       {{"APicStatusID", "1"}}, {"Pages/000003.pdf", "AbstractPic.jpg", "Thumbnail.jpg"}, true, ""});
  const auto pages = RequestsTo(kPages);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].query, "action=pdf&docid=DE102013204321A1&NrFaxPages=4&pdfpage=3");

  site.ClearRequests();
  // This row serves nothing, so it relies on the viewer and nav answers of the first play still
  // standing.
  PlayOn("case.html", {"the drawing page in the cache", wtDownAbstractPic, 0, {},
                       {{"Pages/000003.pdf", "de_depa/page.pdf"}}, kCase, {{"APicStatusID", "1"}},
                       {"AbstractPic.jpg", "Thumbnail.jpg"}, true, ""});
  // Counts page PDFs only, because the viewer may still be needed to learn which page holds the
  // drawing.
  EXPECT_TRUE(RequestsTo(kPages).empty());

  PlayOn("case_no_viewer.html", {"no viewer link", wtDownAbstractPic, 0, {}, {}, kCase, {{"APicStatusID", "2"}}, {},
                                 true, ""});
  // Replaces the nav answer of the first play. A drawing link that leads to no page number is a
  // failure, "3", unlike the missing link above, which is "2".
  site.On({.path = kViewer + "/nav"}, testsupport::Reply::Ok(adaptertest::SiteFixture("de_depa", "nav_no_page.html")));
  PlayOn("case.html", {"a drawing link whose page has no digits", wtDownAbstractPic, 0, {}, {}, kCase,
                       {{"APicStatusID", "3"}}, {}, false, "[Err_Download]"});
}

TEST_P(DeDepaTest, FamilyByPublicationNumber) {
  site.On({.method = "POST", .path = "/DepatisNet/familie/ergebnis"},
          testsupport::Reply::Ok(adaptertest::SiteFixture("de_depa", "family_self_only.html")));
  // The old Family value must be emptied when the result names only the case itself, so "no
  // relatives" is stored as a finding.
  presetColumns = {{"PubNO", "DE102013204321A1"}, {"Family", "old"}};
  PlayOn("case.html", {"only the case itself", wtDownFamily, 0, {{"/DepatisNet/depatisnet", "de_depa/family_form.html"}},
                       {}, kCase, {{"Family", ""}}, {}, true, ""});
  // The last request is the form post. The closing "&" makes sure that the number ends there, with
  // its A1 kept.
  EXPECT_NE(site.Requests().back().body.find("f_Pn=DE102013204321A1&"), std::string::npos);
  site.On({.method = "POST", .path = "/DepatisNet/familie/ergebnis"},
          testsupport::Reply::Ok(adaptertest::SiteFixture("de_depa", "family_no_basket.html")));
  // Here the old value has to survive, since a page without a basket says nothing about the
  // family.
  PlayOn("case.html", {"no basket: the error path", wtDownFamily, 0, {}, {}, kCase, {{"Family", "old"}}, {}, false,
                       "[WN_DownFamily]:"});
}

// The register's beginner search: a hit only for the number named, the
// language cookie when asked for.
class DeDepaLawStatusTest : public DeDepaTest {
 protected:
  // hitFor is compared with the raw request body, so it must be given in its encoded form.
  void Register(const std::string& hitFor, bool languageCookie) {
    auto search = testsupport::Reply::Ok(adaptertest::SiteFixture("de_depa", "einsteiger.html"));
    if (languageCookie) search.SetCookie("lang=en; Path=/");
    site.On({.path = "/DPMAregister/pat/einsteiger"}, search);
    site.On({.path = "/DPMAregister/uebersicht.kopf.sprachwechsel"}, testsupport::Reply::Ok("<html></html>"));
    site.OnHandler({.method = "POST", .path = "/DPMAregister/pat/einsteiger.form"},
                   [hitFor](const testsupport::RecordedRequest& request) {
                     // The "&" after the number demands a full match: a posted number that merely
                     // begins with hitFor gets the page without hits.
                     const bool hit = request.body.find("akzPn=" + hitFor + "&") != std::string::npos;
                     return testsupport::Reply::Ok(adaptertest::SiteFixture("de_depa", hit ? "hits.html" : "no_hits.html"));
                   });
    site.On({.path = "/DPMAregister/pat/register"},
            testsupport::Reply::Ok(adaptertest::SiteFixture("de_dpma", "register.html")));
  }
  std::vector<std::string> Searched() const {
    std::vector<std::string> bodies;
    for (const auto& request : RequestsTo("/DPMAregister/pat/einsteiger.form")) bodies.push_back(request.body);
    return bodies;
  }
};

// The last status row supplies LawStatus and the begin date, 05.03.2015 turned into 2015-03-05.
// The list keeps the dates as the register writes them.
const std::map<std::string, std::string> kRegisterStatus = {
    {"LawStatus", "Patent in force"},
    {"LawStatusBeginDate", "2015-03-05"},
    {"LawStatusList",
     "Request for examination filed\t12.01.2011\r\nPublished application\t19.07.2012\r\nPatent in force\t05.03.2015\r\n"}};

TEST_P(DeDepaLawStatusTest, HitForTheApplicationNumber) {
  Register("102013204321", true);
  presetColumns = {{"AppNO", "102013204321"}, {"PubNO", "DE102013204321A1"}};
  PlayOn("case.html", {"the first number finds the record", wtDownLawStatus, 0, {}, {}, kCase, kRegisterStatus, {}, true,
                       ""});
  // Exactly one search is made: after a hit for AppNO, PubNO is not tried.
  EXPECT_EQ(Searched(), (std::vector<std::string>{"t%3Aformdata=H4sIAAAAAAAAAJ&akzPn=102013204321&recherchieren=Start%20search"}));
  // The search page already set lang=en, so no language switch is requested.
  EXPECT_TRUE(RequestsTo("/DPMAregister/uebersicht").empty());
}

TEST_P(DeDepaLawStatusTest, TheNumberIsPostedEncoded) {
  // The space, "&" and "=" of the number are expected as %20, %26 and %3D.
  Register("10%202013%26x%3D1", true);
  presetColumns = {{"AppNO", "10 2013&x=1"}};
  PlayOn("case.html", {"a number with form characters", wtDownLawStatus, 0, {}, {}, kCase, kRegisterStatus, {}, true,
                       ""});
  const auto searched = Searched();
  ASSERT_EQ(searched.size(), 1u);
  // Posted raw, "&x=1" would end the number early and add a form field of its own.
  EXPECT_EQ(searched[0].find("&x=1"), std::string::npos);
}

TEST_P(DeDepaLawStatusTest, PublicationNumberAfterAnEmptyApplicationNumber) {
  Register("DE102013204321A1", false);
  presetColumns = {{"PubNO", "DE102013204321A1"}};
  PlayOn("case.html", {"the second number finds it", wtDownLawStatus, 0, {}, {}, kCase, kRegisterStatus, {}, true, ""});
  const auto searched = Searched();
  // The empty AppNO is still posted as a search of its own, so the hit for PubNO comes from the
  // second one.
  ASSERT_EQ(searched.size(), 2u);
  EXPECT_NE(searched[0].find("akzPn=&"), std::string::npos);
  // Without the cookie the language is switched once, not again for the second search.
  EXPECT_EQ(RequestsTo("/DPMAregister/uebersicht.kopf.sprachwechsel").size(), 1u);
}

TEST_P(DeDepaLawStatusTest, NoEntryAndFailures) {
  Register("nothing", true);
  presetColumns = {{"AppNO", "102013204321"}, {"PubNO", "DE102013204321A1"}, {"LawStatus", "old"}};
  // Finding no entry counts as success and leaves the old LawStatus in place.
  PlayOn("case.html", {"neither number finds an entry", wtDownLawStatus, 0, {}, {}, kCase, {{"LawStatus", "old"}}, {},
                       true, ""});
  // Fails the page that carries the form, so the error arises before a number is posted.
  site.On({.path = "/DPMAregister/pat/einsteiger"}, testsupport::Reply::WithStatus(503, "Service Unavailable"));
  PlayOn("case.html", {"the beginner search fails", wtDownLawStatus, 0, {}, {}, kCase, {{"LawStatus", "old"}}, {},
                       false, "[WN_DownLawStatus]:[Err_GetPageDataSend]Status:503;statusText:Service Unavailable\r\n"});
}

INSTANTIATE_TEST_SUITE_P(Sqlite, DeDepaTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);
// The derived fixture forms a suite of its own in GoogleTest, and its TEST_P cases run only if
// they are instantiated separately.
INSTANTIATE_TEST_SUITE_P(Sqlite, DeDepaLawStatusTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
