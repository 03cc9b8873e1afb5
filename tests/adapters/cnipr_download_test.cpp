// brivo download of a CNIPR case in-process, on a base directory made as
// brivo init makes it, against a loopback stand-in of the platform and its
// picture server: the login, the record posted by its stored search body,
// every column and file item, the PDFs read back with qpdf and pdfinfo.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/base_directory.h"
#include "host/commands.h"
#include "platform/image/jpeg_encode.h"
#include "tests/adapters/base_database.h"
#include "tests/adapters/site_rows.h"
#include "tests/support/command_output.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace {

// Sets up a whole platform before the test body runs: SetUp makes the base directory, registers
// the login, record, service and page routes on the loopback server, and last points site 5 at
// them. The base must exist before Exec can change its Site row. Members are built in order, so
// base follows the temporary directory it lies in and scoped follows its clock.
class CniprDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    brivo::host::InitBaseDirectory(base);
    const auto page = [&](const std::string& file) {
      std::string text = adaptertest::SiteFixture("cnipr", file);
      // Replaces each {server}, eight characters long, with the loopback address. The search
      // starts over from the beginning each time and ends because the address does not contain the
      // token itself.
      for (auto at = text.find("{server}"); at != std::string::npos; at = text.find("{server}"))
        text.replace(at, 8, platform.Url(""));
      return text;
    };
    // Every file served this way passes through page, the .tif included; its bytes would change
    // only where they spell {server}.
    const auto serve = [&](const std::string& method, const std::string& path, const std::string& file) {
      platform.On({.method = method, .path = path}, testsupport::Reply::Ok(page(file)));
    };
    // The home page hands out the session cookie; it has a route of its own because serve cannot
    // add one.
    platform.On({.path = "/index.jsp"}, testsupport::Reply::Ok(page("index.html")).SetCookie("JSESSIONID=S1; Path=/"));
    serve("POST", "/login!login.action", "login_success.json");
    serve("POST", "/search!doDetailSearch.action", "record.html");
    serve("GET", "/search!doLegalSearchByAn.action", "legal_status.json");
    serve("GET", "/wordtips!familyPatent.action", "family.json");
    serve("GET", "/reference!getCnReference.action", "citations.json");
    for (const char* path : {"/tif/CN201010123456/FM/000001.tif", "/tif/CN201010123456/FM/000002.tif",
                             "/tif/CN201010123456/FM/000003.tif", "/tif/CN201010123456/SQ/000001.tif",
                             "/tif/CN201010123456/SQ/000002.tif"})
      serve("GET", path, "page.tif");
    const auto jpeg = img::EncodeJpeg(img::Bitmap::Create(40, 30, 3, 128), 80);
    // The body is built from the iterator range, so zero bytes inside the JPEG stay in it.
    platform.On({.path = "/pic/CN201010123456/abstract.jpg"},
                testsupport::Reply::Ok(std::string(jpeg.begin(), jpeg.end()), "image/jpeg"));
    // The part of LoginPostData before the colon is expected as username and the rest as password
    // in the login request checked below.
    Exec("UPDATE Site SET URL = '" + platform.Url("/") + "', PageURL = '" +
         platform.Url("/search!doDetailSearch.action") + "', LoginURL = '" + platform.Url("/login!login.action") +
         "', LoginPostData = 'demo:s3cret' WHERE ID = 5");
  }
  void Exec(const std::string& sql) const { adaptertest::BaseExec(base, sql); }
  std::string Value(const std::string& sql) const { return adaptertest::BaseValue(base, sql); }
  // A wrong exit code prints both streams; only standard output is returned, whose first line
  // after case add is the ID.
  static std::string Brivo(const std::vector<std::string>& args, int expectedCode = 0) {
    std::ostringstream out, err;
    EXPECT_EQ(brivo::host::RunBrivo(args, out, err), expectedCode) << out.str() << err.str();
    return out.str();
  }

  testsupport::TempDir work;
  std::string base = work / "base";
  testsupport::FixtureServer platform{"cnipr"};
  testsupport::FastClock fast;
  testsupport::ScopedClock scoped{fast};
};

TEST_F(CniprDownloadTest, CaseWithEveryItem) {
  const std::string added = Brivo({"case", "add", "--base", base, "--site", "5", "--app", "CN201010123456.7"});
  const std::string id = added.substr(0, added.find('\n'));
  Brivo({"download", "--base", base, id, "--items", "basic,legal,family,citations,doc,front,picture"});

  const std::string where = " FROM CaseInfo WHERE ID = '" + id + "'";
  EXPECT_EQ(Value("SELECT COALESCE(ErrInfo, '')" + where), "");
  EXPECT_EQ(Value("SELECT DownloadStatusID, CountryCode, CaseTypeID, Name, AppDate, PubNO" + where),
            "8|CN|2|一种太阳能热水器|2010-03-15|CN101234567A");
  // The two family members are held in one column, separated by CR LF.
  EXPECT_EQ(Value("SELECT LawStatus, LawStatusBeginDate, Family" + where),
            "授权|2011-05-04|CN101234567A\r\nWO2010012345A1");
  // SQLite's substr counts characters, not bytes: the heading is 16 characters long, with the
  // brackets, the space and the 2 included.
  EXPECT_EQ(Value("SELECT substr(OthCited, 1, 16)" + where), "【 审查员引证非专利文献（2）】");
  EXPECT_EQ(Value("SELECT DocStatusID, DocFStatusID, APicStatusID" + where), "1|1|1");

  const std::string folder = base + "/Cases/" + id + "/Download/";
  // Pages of the second publication are numbered from 100001, so 100002.tif is SQ/000002.tif and
  // cannot collide with FM/000002.tif.
  for (const char* file : {"AbstractPic.jpg", "Thumbnail.jpg", "Pages/000001.tif", "Pages/100002.tif"})
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + file)) << file;
  EXPECT_NE(testsupport::CommandOutput("pdfinfo '" + folder + "Doc.pdf'").find("Pages:           5"),
            std::string::npos);
  EXPECT_NE(testsupport::CommandOutput("pdfinfo '" + folder + "DocFrontPage.pdf'").find("Pages:           2"),
            std::string::npos);
  EXPECT_NE(testsupport::CommandOutput("qpdf --check '" + folder + "Doc.pdf'").find("No syntax or stream encoding errors"),
            std::string::npos);
  // The title joins the publication's name and the page's number within it, here 2, not its place
  // in the PDF, which is 5.
  EXPECT_NE(testsupport::CommandOutput("qpdf --json=2 --json-key=outlines '" + folder + "Doc.pdf'").find("授权公布_2.tif"),
            std::string::npos);

  // The login went out once with the account; the record was asked for by
  // the stored search body of the case's application number.
  std::size_t logins = 0;
  for (const auto& r : platform.Requests()) {
    if (r.path == "/login!login.action") {
      ++logins;
      EXPECT_EQ(r.body, "username=demo&password=s3cret");
    }
    if (r.path == "/search!doDetailSearch.action") {
      // The number given to case add has to arrive in the body whole, with its .7.
      EXPECT_NE(r.body.find("&strWhere=%E7%94%B3%E8%AF%B7%E5%8F%B7%3D%28CN201010123456.7%29"), std::string::npos)
          << r.body;
      EXPECT_EQ(r.Header("User-Agent"), "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)");
    }
  }
  EXPECT_EQ(logins, 1u);
}

}  // namespace
