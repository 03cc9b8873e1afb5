// brivo download of an Indian case in-process, on a base directory made as
// brivo init makes it, against a loopback stand-in of the office's search
// server: the bibliographic columns, the application status and the
// full text end up stored, the PDF read back with qpdf and
// pdfinfo.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/base_directory.h"
#include "host/commands.h"
#include "platform/db/connection.h"
#include "tests/adapters/base_database.h"
#include "tests/adapters/site_rows.h"
#include "tests/db/scratch_database.h"
#include "tests/support/command_output.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace {

class InpoDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    brivo::host::InitBaseDirectory(base);
    const auto serve = [&](const std::string& method, const std::string& path, const std::string& file) {
      office.On({.method = method, .path = "/patentsearch/" + path},
                testsupport::Reply::Ok(adaptertest::SiteFixture("in_po", file)));
    };
    serve("GET", "GrantedSearch/ReportProjectPopUp.aspx", "granted.html");
    serve("GET", "Search/index.aspx", "search_index.html");
    serve("POST", "Search/index.aspx", "status_report.html");
    serve("GET", "GrantedSearch/completeSpecification.aspx", "full_text.html");
    Exec("UPDATE SystemConfig SET Value = '" + office.Url("") + "' WHERE NameE = 'INPOServer'");
  }
  void Exec(const std::string& sql) const { adaptertest::BaseExec(base, sql); }
  std::string Value(const std::string& sql) const { return adaptertest::BaseValue(base, sql); }
  static std::string Brivo(const std::vector<std::string>& args, int expectedCode = 0) {
    std::ostringstream out, err;
    EXPECT_EQ(brivo::host::RunBrivo(args, out, err), expectedCode) << out.str() << err.str();
    return out.str();
  }

  testsupport::TempDir work;
  std::string base = work / "base";
  testsupport::FixtureServer office{"in_po"};
  testsupport::FastClock fast;
  testsupport::ScopedClock scoped{fast};
};

TEST_F(InpoDownloadTest, CaseWithStatusAndFullText) {
  const std::string added = Brivo({"case", "add", "--base", base, "--site", "110", "--app", "1234/DEL/2005"});
  const std::string id = added.substr(0, added.find('\n'));
  Brivo({"download", "--base", base, id, "--items", "basic,legal,doc,front,picture"});

  const std::string where = " FROM CaseInfo WHERE ID = '" + id + "'";
  EXPECT_EQ(Value("SELECT DownloadStatusID, CountryCode, RegNO, Name, AppDate" + where),
            "8|IN|217654|A PROCESS FOR THE PREPARATION OF A STABLE ENZYME|2005-06-30");
  EXPECT_EQ(Value("SELECT LawStatus, LawStatusBeginDate" + where), "Application Granted|2010-03-12");
  EXPECT_EQ(Value("SELECT DocStatusID, DocFStatusID, APicStatusID" + where), "1|2|NULL");
  EXPECT_EQ(Value("SELECT COALESCE(ErrInfo, '')" + where), "");

  const std::string folder = base + "/Cases/" + id + "/Download/";
  EXPECT_TRUE(std::filesystem::is_regular_file(folder + "Pages/000001.htm"));
  const std::string pdf = folder + "Doc.pdf";
  EXPECT_FALSE(testsupport::CommandOutput("qpdf --check '" + pdf + "' 2>&1").empty());
  EXPECT_NE(testsupport::CommandOutput("pdfinfo '" + pdf + "'").find("Pages:"), std::string::npos);
  EXPECT_NE(testsupport::CommandOutput("qpdf --json=2 --json-key=outlines '" + pdf + "'").find("Specification_1"),
            std::string::npos);
  EXPECT_EQ(office.RequestCount(), 4u);  // case page, search form, its post, full text
}

}  // namespace
