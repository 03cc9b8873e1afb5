// brivo download of one case of each Chinese database site in-process, on a
// base directory made as brivo init makes it, against loopback stand-ins:
// the older CNIPR platform's case with its stored request (guest login,
// search, detail page, legal status, publications as TIFF pages) and a
// SooPAT design case (detail page, legal status, views), their columns
// stored and their PDFs read back with qpdf and pdfinfo.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/base_directory.h"
#include "host/commands.h"
#include "tests/adapters/base_database.h"
#include "tests/adapters/cn_database_world.h"
#include "tests/adapters/pdf_readback.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs brivo's own commands against a fresh base directory and a loopback server, then reads the
// outcome back from the database and the download folder. A test registers its routes with Serve,
// creates a case, runs the download and compares columns and files. Members are built in
// declaration order and destroyed in reverse, so base can use work, and scoped goes before the
// fast clock it was given.
class CnDatabaseDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override { brivo::host::InitBaseDirectory(base); }
  // Splits fixture at its first slash, so cniprv1/detail.html is detail.html of site cniprv1. Only
  // .html bodies get the server's address written in and an HTML type; the .tif and .jpg bodies go
  // out as they were read, as application/octet-stream.
  void Serve(const std::string& method, const std::string& path, const std::string& fixture) {
    const auto slash = fixture.find('/');
    const std::string body = adaptertest::SiteFixture(fixture.substr(0, slash), fixture.substr(slash + 1));
    const bool page = fixture.ends_with(".html");
    site.On({.method = method, .path = path},
            testsupport::Reply::Ok(page ? adaptertest::WithServer(body, site.Url("")) : body,
                                   page ? "text/html; charset=utf-8" : "application/octet-stream"));
  }
  void Exec(const std::string& sql) const { adaptertest::BaseExec(base, sql); }
  std::string Value(const std::string& sql) const { return adaptertest::BaseValue(base, sql); }
  // A wrong exit code is a non-fatal failure that prints both streams, so the test goes on; only
  // standard output is returned.
  static std::string Brivo(const std::vector<std::string>& args, int expectedCode = 0) {
    std::ostringstream out, err;
    EXPECT_EQ(brivo::host::RunBrivo(args, out, err), expectedCode) << out.str() << err.str();
    return out.str();
  }
  // The ID is the first line of the command's output; without a line end find gives npos and the
  // whole text is taken.
  std::string AddCase(const std::string& siteID, const std::string& appNO) {
    const std::string added = Brivo({"case", "add", "--base", base, "--site", siteID, "--app", appNO});
    return added.substr(0, added.find('\n'));
  }

  testsupport::TempDir work;
  std::string base = work / "base";
  testsupport::FixtureServer site{"cn_database"};
  testsupport::FastClock fast;
  testsupport::ScopedClock scoped{fast};
};

TEST_F(CnDatabaseDownloadTest, OlderCniprCaseWithItsStoredRequest) {
  Serve("POST", "/login", "cniprv1/login_ok.html");
  Serve("POST", "/zljs/hyjs-jieguo-ys.jsp", "cniprv1/search_result.html");
  Serve("POST", "/zljs/Patent-Detail.jsp", "cniprv1/detail.html");
  Serve("GET", "/legal/lawstatus.jsp", "cniprv1/legal.html");
  Serve("GET", "/pic/02100001.jpg", "cniprv1/abstract.jpg");
  // Three pages of one publication and two of the other, all from one fixture; the 3 + 2 pages are
  // what Doc.pdf is counted against below.
  for (const char* page : {"/books/fm/2002/02100001/000001.tif", "/books/fm/2002/02100001/000002.tif",
                           "/books/fm/2002/02100001/000003.tif", "/books/sq/2005/02100001/000001.tif",
                           "/books/sq/2005/02100001/000002.tif"})
    Serve("GET", page, "cniprv1/page.tif");
  // The stored request a list walk leaves in the case.
  const std::string id = adaptertest::StoreListedCase(
      base, 6,
      {{"AppNO", "CN02100001.2"},
       {"URL", site.Url("/zljs/Patent-Detail.jsp") +
                   "\r\nissearch=on&searchword=an%3D(cn02100001.2)&channelid=14%2C15%2C16&record=1&searchType=0"}});
  Brivo({"download", "--base", base, id, "--items", "basic,legal,doc,front,picture"});

  // The leading space lets each SELECT list be joined directly to this tail.
  const std::string where = " FROM CaseInfo WHERE ID = '" + id + "'";
  EXPECT_EQ(Value("SELECT DownloadStatusID, CountryCode, Name, AppDate, PubNO" + where),
            "8|CN|一种测试装置|2002-01-05|CN1356789A");
  EXPECT_EQ(Value("SELECT LawStatus, LawStatusBeginDate" + where), "授权|2005-03-04");
  EXPECT_EQ(Value("SELECT DocStatusID, DocFStatusID, APicStatusID" + where), "1|1|1");
  // COALESCE lets NULL and an empty text both count as no error.
  EXPECT_EQ(Value("SELECT COALESCE(ErrInfo, '')" + where), "");

  const std::string folder = base + "/Cases/" + id + "/Download/";
  EXPECT_EQ(adaptertest::PdfPageCount(folder + "Doc.pdf"), 5);
  EXPECT_EQ(adaptertest::PdfBookmarkTitles(folder + "Doc.pdf").size(), 5u);
  EXPECT_EQ(adaptertest::PdfPageCount(folder + "DocFrontPage.pdf"), 2);
  // 2>&1 joins the error stream to the output, so the verdict is found whichever stream qpdf
  // writes it to.
  EXPECT_NE(adaptertest::CommandOutput("qpdf --check '" + folder + "Doc.pdf' 2>&1")
                .find("No syntax or stream encoding errors found"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::is_regular_file(folder + "AbstractPic.jpg"));
}

TEST_F(CnDatabaseDownloadTest, SooPatDesignCase) {
  Serve("GET", "/Patent/201030123456", "soopat/design.html");
  for (int n = 1; n <= 3; ++n) Serve("GET", "/Design/201030123456/" + std::to_string(n) + ".jpg", "soopat/view.jpg");
  // The trailing slash matters: the case's URL is expected as Patent/201030123456 without a
  // leading one, and the two together make the path served above.
  Exec("UPDATE Site SET URL = '" + site.Url("/") + "' WHERE ID = 251");
  const std::string id = AddCase("251", "CN201030123456.X");
  Brivo({"download", "--base", base, id, "--items", "basic,legal,doc,front,picture"});

  const std::string where = " FROM CaseInfo WHERE ID = '" + id + "'";
  // The case was added as CN201030123456.X; the stored number has lost its CN, which CountryCode
  // holds.
  EXPECT_EQ(Value("SELECT DownloadStatusID, URL, Name, AppNO, AppDate, CountryCode" + where),
            "8|Patent/201030123456|灯具|201030123456.X|2010-04-01|CN");
  EXPECT_EQ(Value("SELECT CaseTypeID" + where), "4");
  EXPECT_EQ(Value("SELECT DocStatusID, DocFStatusID, APicStatusID" + where), "1|1|1");
  EXPECT_EQ(Value("SELECT COALESCE(ErrInfo, '')" + where), "");

  const std::string folder = base + "/Cases/" + id + "/Download/";
  EXPECT_EQ(adaptertest::PdfPageCount(folder + "Doc.pdf"), 3);
  // View 1.jpg gets the title 000001.jpg, its number padded to six digits, and the titles follow
  // the order of the views.
  EXPECT_EQ(adaptertest::PdfBookmarkTitles(folder + "Doc.pdf"),
            (std::vector<std::string>{"000001.jpg", "000002.jpg", "000003.jpg"}));
  EXPECT_EQ(adaptertest::PdfPageCount(folder + "DocFrontPage.pdf"), 1);
  EXPECT_TRUE(std::filesystem::is_regular_file(folder + "Thumbnail.jpg"));
}

}  // namespace
