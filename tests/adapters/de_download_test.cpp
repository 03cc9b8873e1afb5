// brivo end to end on a base directory made as brivo init makes it, with the
// German sites on the loopback server: a register hit list and a
// document-search result list walked by brivo list, and each listed case
// downloaded whole (case data, law status, family, document, front page and
// picture).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/adapters/download_world.h"

namespace {

// Drives the program through its command line with Run and checks the results in the database and
// in the case's files. Each test first registers the pages of one site, then runs "list" with all
// six items, looks up the new case by IPNO and compares its columns, family, page counts and
// picture. SetUp points both site addresses at the loopback server and registers the family form,
// which both tests need. Answers have to be registered before Run, because the whole download
// happens inside that call.
class GermanDownloadTest : public adaptertest::DownloadWorld {
 protected:
  void SetUp() override {
    DownloadWorld::SetUp();
    for (const char* setting : {"DEPATISnetServer", "DPMARegisterServer"})
      Exec("UPDATE SystemConfig SET Value = '" + server.Url("") + "' WHERE NameE = '" + setting + "'");
    // The family form of the document search, for both sites.
    server.On({.path = "/DepatisNet/depatisnet", .query = "action=familie"}, Fixture("de_depa", "family_form.html"));
    // The form and its result lie on different paths and methods. Both tests get the same basket,
    // which lets them show how the case itself is left out.
    server.On({.method = "POST", .path = "/DepatisNet/familie/ergebnis"}, Fixture("de_depa", "family_basket.html"));
  }
  // Registers by path without naming a query. Pages that share a path and differ in the query need
  // server.On with .query instead.
  void Serve(const std::string& path, const std::string& site, const std::string& file,
             const std::string& type = "text/html") {
    server.On({.path = path}, Fixture(site, file, type));
  }
  // Returns the rest of the "Pages:" line with its padding, which is why callers compare with a
  // number after eleven spaces. Without such a line it returns the whole output, so that a failed
  // comparison shows what pdfinfo said.
  std::string PageCount(const std::string& file) const {
    const std::string info = adaptertest::CommandOutput("pdfinfo '" + file + "'");
    const auto at = info.find("Pages:");
    return at == std::string::npos ? info : info.substr(at + 6, info.find('\n', at) - at - 6);
  }
};

TEST_F(GermanDownloadTest, RegisterCaseListedAndDownloaded) {
  Serve("/DPMAregister/pat/trefferliste", "de_dpma", "results_last.html");
  Serve("/DPMAregister/pat/register", "de_dpma", "register.html");
  const std::string viewer = "/DPMAregister/pat/viewer/DE102011000001";
  // The paths spell the document kind in capitals and the fixture names in small letters, hence
  // the pairs.
  for (const auto& [doc, file] : {std::pair{"A1", "a1"}, std::pair{"B4", "b4"}}) {
    Serve(viewer + doc, "de_dpma", "viewer_" + std::string(file) + ".html");
    Serve(viewer + doc + "/nav", "de_dpma", "nav_" + std::string(file) + ".html");
  }
  // A1 has three pages and B4 has two, which gives the 5 pages expected of Doc.pdf.
  for (const char* page : {"A1_1", "A1_2", "A1_3", "B4_1", "B4_2"})
    Serve("/DPMAregister/pdfschrift/DE102011000001" + std::string(page) + ".pdf", "de_dpma", "page.pdf",
          "application/pdf");

  std::string out;
  // Run puts the program's output into out, which is streamed into the failure message because the
  // exit code alone would not tell which step went wrong.
  EXPECT_EQ(Run({"list", "--site", "50", "--query", "Hinges", "--url", server.Url("/DPMAregister/pat/trefferliste"),
                 "--items", "basic,legal,family,doc,front,picture"},
                out),
            0)
      << out;
  EXPECT_NE(out.find("Cases collected: 1"), std::string::npos) << out;
  // The register case is stored under its application number with the country in front and the
  // check digit after the point.
  const std::string id = Query("SELECT ID FROM CaseInfo WHERE IPNO = 'DE102011000001.4'");
  EXPECT_EQ(Query("SELECT AppNO, Name, CaseTypeID, CountryCode, LawStatus, LawStatusBeginDate, DocStatusID, "
                  "DocFStatusID, APicStatusID FROM CaseInfo WHERE ID = '" + id + "'"),
            "102011000001.4|Hinged widget for doors|2|DE|Patent in force|2015-03-05|1|1|1");
  // DE102013204321A1 is in the list because it is a relative of this case. The other test
  // downloads that very publication and expects the entry to be gone.
  EXPECT_EQ(Query("SELECT Family FROM CaseInfo WHERE ID = '" + id + "'"),
            "DE102013204321A1\r\nUS2014123456A1\r\nde102013204321a1\r\nEP 2345678 A1\r\n");
  EXPECT_EQ(PageCount(CaseFile(id, "Doc.pdf")), "           5");
  // One first page from each of the two documents, A1 and B4.
  EXPECT_EQ(PageCount(CaseFile(id, "DocFrontPage.pdf")), "           2");
  const std::string outline =
      adaptertest::CommandOutput("qpdf --json --json-key=outlines '" + CaseFile(id, "Doc.pdf") + "'");
  // The last page of the second document has its bookmark, so the merge reached the end of B4.
  EXPECT_NE(outline.find("\"DE102011000001B4_2.pdf\""), std::string::npos) << outline;
  EXPECT_TRUE(std::filesystem::is_regular_file(CaseFile(id, "AbstractPic.jpg")));
  // The register answers in English: its pages were asked for with the language cookie.
  for (const auto& request : server.Requests()) {
    if (request.path == "/DPMAregister/pat/register") {
      // None of the answers registered in this test sets a cookie, so the program has to send the
      // language by itself, and nothing else with it.
      EXPECT_EQ(request.Header("Cookie"), "lang=en");
    }
  }
}

TEST_F(GermanDownloadTest, DocumentSearchCaseListedAndDownloaded) {
  Serve("/DepatisNet/trefferliste", "de_depa", "results_one.html");
  // The query is needed here: the family form from SetUp is served at the same path and differs
  // only in its action.
  server.On({.path = "/DepatisNet/depatisnet", .query = "action=bibdat&docid=DE102013204321A1"},
            Fixture("de_depa", "case.html"));
  const std::string viewer = "/DepatisNet/viewer/DE102013204321A1";
  Serve(viewer, "de_depa", "viewer.html");
  // The drawings link gets the same viewer page as the document link. The nav page is what leads
  // to the drawing.
  Serve(viewer + "/drawings", "de_depa", "viewer.html");
  Serve(viewer + "/nav", "de_depa", "nav.html");
  for (int p = 1; p <= 4; ++p)
    Serve("/DepatisNet/depatisnet/DE102013204321A1_" + std::to_string(p) + ".pdf", "de_depa", "page.pdf",
          "application/pdf");
  // The search page sets the language cookie itself, so no page for switching the language is
  // registered in this test.
  auto search = Fixture("de_depa", "einsteiger.html");
  search.SetCookie("lang=en; Path=/");
  server.On({.path = "/DPMAregister/pat/einsteiger"}, search);
  // Answers with a hit whatever number is posted, so this test does not show which of the case's
  // numbers was found.
  server.On({.method = "POST", .path = "/DPMAregister/pat/einsteiger.form"}, Fixture("de_depa", "hits.html"));
  Serve("/DPMAregister/pat/register", "de_dpma", "register.html");

  std::string out;
  EXPECT_EQ(Run({"list", "--site", "51", "--query", "Hinges", "--url", server.Url("/DepatisNet/trefferliste"),
                 "--items", "basic,legal,family,doc,front,picture"},
                out),
            0)
      << out;
  EXPECT_NE(out.find("Cases collected: 1"), std::string::npos) << out;
  // Cases of the document search are stored under the publication number, not the application
  // number as in the register test.
  const std::string id = Query("SELECT ID FROM CaseInfo WHERE IPNO = 'DE102013204321A1'");
  // LawStatus comes from the register although the case was listed by the document search, so this
  // row spans both sites.
  EXPECT_EQ(Query("SELECT PubNO, AppNO, Name, CaseTypeID, IntClass, LawStatus, DocStatusID, DocFStatusID, "
                  "APicStatusID FROM CaseInfo WHERE ID = '" + id + "'"),
            "DE102013204321A1|102013204321|Hinged widget for doors|99|E05D 3/02;E05D 7/00|Patent in force|1|1|1");
  // The case's own DE102013204321A1 is left out, while de102013204321a1 stays: the comparison
  // heeds upper and lower case.
  EXPECT_EQ(Query("SELECT Family FROM CaseInfo WHERE ID = '" + id + "'"),
            "US2014123456A1\r\nde102013204321a1\r\nEP 2345678 A1\r\n");
  EXPECT_EQ(PageCount(CaseFile(id, "Doc.pdf")), "           4");
  // A single document gives a front page of one page, against two in the register test.
  EXPECT_EQ(PageCount(CaseFile(id, "DocFrontPage.pdf")), "           1");
  EXPECT_TRUE(std::filesystem::is_regular_file(CaseFile(id, "Thumbnail.jpg")));
}

}  // namespace
