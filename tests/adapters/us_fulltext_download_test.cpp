// brivo download of one case of each US full-text database against the
// loopback site, on a base directory made as brivo init makes it: the
// stored columns, the document merged from its pages with one bookmark per
// page, the front page and the abstract picture.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/base_directory.h"
#include "host/commands.h"
#include "platform/db/connection.h"
#include "tests/adapters/base_database.h"
#include "tests/adapters/pdf_readback.h"
#include "tests/db/scratch_database.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary mode because page files go through here as well as HTML. A wrong name raises no
// error: the result is an empty string, and the server would then answer with an empty page.
std::string Fixture(const std::string& relative) {
  std::ifstream in(testsupport::FixturePath("sites/" + relative), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// What differs between the two databases: the number's option, the pages served, and the folder
// and count of the page files. The expected columns are one string, so their order must match the
// SELECT that reads them.
struct CaseRow {
  const char* site;
  std::vector<std::string> number;  // the case add options of its number
  const char* casePage;
  const char* familyPage;
  const char* viewerPath;
  const char* viewerPage;
  std::string pagesPath;  // the page files' folder on the image server
  int pages;
  const char* columns;    // selected below, joined by "|"
};

// The members depend on their order: base is a path inside work, and scoped is built from fast, so
// each must be declared after what it uses. They are destroyed in reverse.
class UsFullTextDownloadTest : public ::testing::Test {
 protected:
  // The base directory brings the database with it, so it must exist before the settings are
  // changed. All three servers are then pointed at the one loopback site, and the routes tell them
  // apart by path.
  void SetUp() override {
    brivo::host::InitBaseDirectory(base);
    for (const char* setting : {"USPatFTServer", "USAppFTServer", "USImageServer"})
      Exec("UPDATE SystemConfig SET Value = '" + server.Url("") + "' WHERE NameE = '" + setting + "'");
  }
  void Exec(const std::string& sql) const { adaptertest::BaseExec(base, sql); }
  std::string Query(const std::string& sql) const { return adaptertest::BaseValue(base, sql); }
  // Runs the command within the test process. Normal output comes first and error output after it
  // in one string, so checks on the text need not know which stream carried it.
  int Run(const std::vector<std::string>& args, std::string& out) const {
    std::ostringstream o, e;
    const int code = brivo::host::RunBrivo(args, o, e);
    out = o.str() + e.str();
    return code;
  }

  testsupport::TempDir work;
  std::string base = work / "base";
  testsupport::FixtureServer server;
  testsupport::FastClock fast;
  testsupport::ScopedClock scoped{fast};
};

TEST_F(UsFullTextDownloadTest, OneCaseOfEachDatabase) {
  // In the second row the registration number and the citing patents are empty, which leaves the
  // bars at both ends of "|Gadget stand|20110098765|".
  const CaseRow rows[] = {
      {"30", {"--reg", "7654321"}, "us_patft/case.html", "us_patft/family_1.html", "/.piw", "us_patft/viewer.html",
       "/fdd/21/543/076/", 18, "7,654,321|Widget with a hinge|8,012,345\r\nD601,234|9123456\r\n8765432\r\nRE45678\r\n"},
      {"31", {"--pub", "20100054321"}, "us_appft/case.html", "us_appft/family_1.html", "/.aiw", "us_appft/viewer.html",
       "/fdd/21/2010/43/005/", 2, "|Gadget stand|20110098765|"},
  };
  // The second pages of the family and citing lists have addresses of their own and are the same
  // for both rows, so they are registered once.
  server.On({.path = "/netacgi/family_2.html"}, testsupport::Reply::Ok(Fixture("us_patft/family_2.html")));
  server.On({.path = "/netacgi/cited_by_2.html"}, testsupport::Reply::Ok(Fixture("us_patft/cited_by_2.html")));
  for (const CaseRow& row : rows) {
    SCOPED_TRACE(row.site);
    // Leaves one case at a time: download --all and the queries below have no condition on the
    // case and would otherwise meet the previous row's too.
    Exec("DELETE FROM CaseInfo");
    // The case page and both searches share one path, so the query decides: FMID gives the family,
    // ref/ the citing patents, and anything else the case page. The handler refers to the row,
    // which lives in the array for the whole test, and the next round replaces it.
    server.OnHandler({.path = "/netacgi/nph-Parser"}, [&row](const testsupport::RecordedRequest& request) {
      if (request.query.find("Query=FMID") != std::string::npos)
        return testsupport::Reply::Ok(Fixture(row.familyPage));
      if (request.query.find("Query=ref/") != std::string::npos)
        return testsupport::Reply::Ok(Fixture("us_patft/cited_by_1.html"));
      return testsupport::Reply::Ok(Fixture(row.casePage));
    });
    server.On({.path = row.viewerPath}, testsupport::Reply::Ok(Fixture(row.viewerPage)));
    // Page files are numbered from 1 without padding, 1.pdf to 18.pdf for the first row. All are
    // the same PDF of one page, so the merged document's page count equals the number of files.
    for (int page = 1; page <= row.pages; ++page)
      server.On({.path = row.pagesPath + std::to_string(page) + ".pdf"},
                testsupport::Reply::Ok(Fixture("us_patft/page.pdf"), "application/pdf"));

    std::vector<std::string> add = {"case", "add", "--base", base, "--site", row.site};
    add.insert(add.end(), row.number.begin(), row.number.end());
    std::string out;
    ASSERT_EQ(Run(add, out), 0) << out;
    EXPECT_EQ(Run({"download", "--base", base, "--all"}, out), 0) << out;

    // In SQLite a NULL joined with || makes the whole result NULL, so columns that may be unset
    // are wrapped in IFNULL.
    EXPECT_EQ(Query("SELECT IFNULL(RegNO, '') || '|' || Name || '|' || Family || '|' || IFNULL(CitedBy, '') "
                  "FROM CaseInfo"), row.columns);
    // "8111" is the case's state 8, then 1 for document, front page and picture. ErrInfo is joined
    // on at the end, so an error text would show up in the comparison.
    EXPECT_EQ(Query("SELECT DownloadStatusID || DocStatusID || DocFStatusID || APicStatusID || IFNULL(ErrInfo, '') "
                    "FROM CaseInfo"),
              "8111");
    const std::string folder = base + "/Cases/" + Query("SELECT ID FROM CaseInfo") + "/Download/";
    EXPECT_EQ(adaptertest::PdfPageCount(folder + "Doc.pdf"), row.pages);
    EXPECT_EQ(adaptertest::PdfBookmarkTitles(folder + "Doc.pdf").size(), static_cast<size_t>(row.pages));
    EXPECT_EQ(adaptertest::PdfPageCount(folder + "DocFrontPage.pdf"), 1);
    EXPECT_TRUE(fs::is_regular_file(folder + "AbstractPic.jpg"));
    EXPECT_TRUE(fs::is_regular_file(folder + "Thumbnail.jpg"));
  }
}

// The database answers a number with another patent's page: the answer is
// refused with one line naming both, nothing of it is stored, and each
// number keeps meeting its own case, whichever case was downloaded first.
TEST_F(UsFullTextDownloadTest, AnAnswerAboutAnotherDocumentIsRefused) {
  // The two spellings of a number matter: "6,123,456" is kept as 6123456 and "US 2010/0012345 A1"
  // as 20100012345, and either form has to find the case again.
  const struct {
    const char* site;
    const char* option;
    const char* other;     // typed: a number the page is not about
    const char* stored;    // as the case keeps it
    const char* own;       // typed: the page's own number
    const char* casePage;  // served for every number
    const char* answered;  // the page's number as it writes it
  } rows[] = {
      {"30", "--reg", "6,123,456", "6123456", "7654321", "us_patft/case.html", "7,654,321"},
      {"31", "--pub", "US 2010/0012345 A1", "20100012345", "20100054321", "us_appft/case.html", "20100054321"},
  };
  server.On({.path = "/netacgi/family_2.html"}, testsupport::Reply::Ok(Fixture("us_patft/family_2.html")));
  // The first line of the output is the new case's ID, which later commands take as their
  // argument. The exit code is checked with EXPECT because ASSERT cannot be used in a function
  // that returns a value.
  const auto add = [&](const char* site, const char* option, const char* number) {
    std::string out;
    const int code = Run({"case", "add", "--base", base, "--site", site, option, number}, out);
    EXPECT_EQ(code, 0) << out;
    return out.substr(0, out.find('\n'));
  };
  // Adding a number that a case already has must fail with exit code 1 and name that case's ID,
  // which proves that no second case was made.
  const auto meets = [&](const char* site, const char* option, const char* number, const std::string& id) {
    std::string out;
    EXPECT_EQ(Run({"case", "add", "--base", base, "--site", site, option, number}, out), 1) << out;
    EXPECT_NE(out.find(": " + id), std::string::npos) << out;
  };
  for (const auto& row : rows) {
    server.OnHandler({.path = "/netacgi/nph-Parser"}, [&row](const testsupport::RecordedRequest& request) {
      // Searches for family and citing patents carry Query= and get no hits here, so the lookup by
      // number is the only request that brings a case page.
      if (request.query.find("Query=") != std::string::npos) return testsupport::Reply::Ok(Fixture("us_patft/no_hits.html"));
      return testsupport::Reply::Ok(Fixture(row.casePage));
    });
    // Both orders are played, as the page's true case may or may not be stored when the wrong
    // answer arrives. The outcome must be the same.
    for (const bool ownFirst : {false, true}) {
      SCOPED_TRACE(std::string(row.site) + (ownFirst ? " own first" : " other first"));
      Exec("DELETE FROM CaseInfo");
      std::string ownId;
      std::string out;
      if (ownFirst) {
        ownId = add(row.site, row.option, row.own);
        // Only the basic data is asked for, since no viewer or page files are served in this test.
        EXPECT_EQ(Run({"download", "--base", base, "--items", "basic", ownId}, out), 0) << out;
      }
      const std::string otherId = add(row.site, row.option, row.other);
      Run({"download", "--base", base, otherId}, out);
      const std::string line = "error: The site answered for " + std::string(row.answered) +
                               ", another document than the case's " + row.stored +
                               "; nothing of the answer was stored.\n";
      EXPECT_NE(out.find(otherId + "  site " + row.site + "  Error\n    " + line), std::string::npos) << out;
      // A "Status:" text would come from a failed request. Its absence shows that the refusal is
      // the one error given, with no failed download of pages added to it.
      EXPECT_EQ(out.find("Status:"), std::string::npos) << out;
      // The case keeps the number it was added with and nothing else: for the first row the result
      // is "6123456||||", with name, application number and both states empty.
      EXPECT_EQ(Query("SELECT IFNULL(RegNO, '') || IFNULL(PubNO, '') || '|' || IFNULL(Name, '') || '|' || "
                      "IFNULL(AppNO, '') || '|' || IFNULL(DocStatusID, '') || '|' || IFNULL(APicStatusID, '') "
                      "FROM CaseInfo WHERE ID = '" + otherId + "'"),
                std::string(row.stored) + "||||");
      EXPECT_FALSE(fs::exists(base + "/Cases/" + otherId + "/Download/Doc.pdf"));
      if (!ownFirst) {
        // Adding the page's own number after the refusal must still work. Had the refused answer
        // left its number on the other case, this add would find that case and fail.
        ownId = add(row.site, row.option, row.own);
        EXPECT_EQ(Run({"download", "--base", base, "--items", "basic", ownId}, out), 0) << out;
      }
      // Four lookups close each round: the other number as typed and as stored must lead to the
      // first case, and the page's own number, plain and as the page writes it, to the second.
      meets(row.site, row.option, row.other, otherId);
      meets(row.site, row.option, row.stored, otherId);
      meets(row.site, row.option, row.own, ownId);
      meets(row.site, row.option, row.answered, ownId);
    }
  }
}

}  // namespace
