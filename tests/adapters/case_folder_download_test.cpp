// brivo download of a Google Patents case whose case folder is not there
// yet: the folders are made with the folders above them before anything is
// fetched, and a folder that cannot be made ends the case, named with why,
// before any request reaches the site.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/base_directory.h"
#include "host/commands.h"
#include "tests/adapters/base_database.h"
#include "tests/adapters/case_world.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Reply;

constexpr char kId[] = "{60061E00-0000-0000-0000-0000000000CF}";

class CaseFolderDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    brivo::host::InitBaseDirectory(base);
    Exec("UPDATE Site SET URL = '" + server.Url("/") + "' WHERE ID = 250");
    Exec(std::string("INSERT INTO CaseInfo (ID, SiteID, IPNO, URL, CaseTypeID, DownloadStatusID, IsDeleted) VALUES ('") +
         kId + "', '250', 'US7654321', '', '99', '0', '0')");
    server.On({.path = "/patents/US7654321", .query = "cl=en&hl=en"},
              Reply::Ok(adaptertest::SitePage("google/case_intl.html", server.Url(""))));
    server.On({.path = "/patents/US7654321.pdf"},
              Reply::Ok(adaptertest::PdfBytes(work.path(), 2), "application/pdf"));
    server.On({.path = "/patents/US7654321/US07654321-20100202-D00000.jpg"},
              Reply::Ok(adaptertest::JpegBytes(work.path()), "image/jpeg"));
  }
  void Exec(const std::string& sql) const { adaptertest::BaseExec(base, sql); }
  std::string Query(const std::string& sql) const { return adaptertest::BaseValue(base, sql); }
  int Brivo(std::vector<std::string> args) {
    args.insert(args.end(), {"--base", base});
    std::ostringstream out, err;
    const int code = brivo::host::RunBrivo(args, out, err);
    output = out.str() + err.str();
    return code;
  }
  int Download() { return Brivo({"download", "--items", "basic,doc,front,picture", kId}); }
  std::string Column(const std::string& name) const {
    return Query("SELECT " + name + " FROM CaseInfo WHERE ID = '" + std::string(kId) + "'");
  }

  testsupport::TempDir work;
  std::string base = work / "base";
  testsupport::FixtureServer server;
  testsupport::FastClock fast{50};
  testsupport::ScopedClock scoped{fast};
  std::string output;
};

// Where the case folders lie, as the user set it up.
struct MissingFolder {
  const char* name;
  bool elecBaseDirSetting;  // set ElecBaseDir to a folder not there yet; else Cases/ removed
};

TEST_F(CaseFolderDownloadTest, AMissingFolderIsMadeWithTheFoldersAboveIt) {
  for (const MissingFolder& c : {MissingFolder{"Cases/ removed", false}, MissingFolder{"ElecBaseDir not yet there", true}}) {
    SCOPED_TRACE(c.name);
    const std::string elec = work / (std::string("elec-") + (c.elecBaseDirSetting ? "set" : "none") + "/a/b");
    if (c.elecBaseDirSetting) {
      ASSERT_EQ(Brivo({"setting", "set", "ElecBaseDir", elec}), 0) << output;
    } else {
      fs::remove_all(base + "/Cases");
    }
    Exec(std::string("UPDATE CaseInfo SET DownloadStatusID = '0', DocStatusID = '', DocFStatusID = '', "
                     "APicStatusID = '', ErrInfo = '' WHERE ID = '") + kId + "'");
    ASSERT_EQ(Download(), 0) << output;
    EXPECT_EQ(Column("DownloadStatusID || '|' || DocStatusID || '|' || DocFStatusID || '|' || APicStatusID"),
              "8|1|1|1");
    const std::string download = (c.elecBaseDirSetting ? elec : base) + "/Cases/" + kId + "/Download/";
    EXPECT_TRUE(fs::is_regular_file(download + "Doc.pdf")) << download;
    EXPECT_TRUE(fs::is_regular_file(download + "DocFrontPage.pdf"));
    EXPECT_TRUE(fs::is_regular_file(download + "AbstractPic.jpg"));
  }
}

TEST_F(CaseFolderDownloadTest, AFolderThatCannotBeMadeEndsTheCaseBeforeAnyRequest) {
  struct Case {
    const char* name;
    std::function<std::string()> arrange;  // returns the folder to be named
    const char* why;
  };
  const std::string readOnly = work / "read-only";
  const std::vector<Case> cases = {
      {"a file where Cases/ goes",
       [&] {
         fs::remove_all(base + "/Cases");
         std::ofstream(base + "/Cases") << "not a folder";
         return base + "/Cases";
       },
       "a file of that name is in the way"},
      {"a file where a folder above ElecBaseDir goes",
       [&] {
         std::ofstream(work / "plain-file") << "not a folder";
         EXPECT_EQ(Brivo({"setting", "set", "ElecBaseDir", work / "plain-file/elec"}), 0) << output;
         return work / "plain-file";
       },
       "a file of that name is in the way"},
      {"a read-only folder above ElecBaseDir",
       [&] {
         fs::create_directories(readOnly);
         ::chmod(readOnly.c_str(), 0555);
         EXPECT_EQ(Brivo({"setting", "set", "ElecBaseDir", readOnly + "/elec"}), 0) << output;
         return readOnly + "/elec";
       },
       "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Permissions do not hold for root.
    if (std::string(c.why) == "Permission denied" && ::geteuid() == 0) continue;
    const std::string folder = c.arrange();
    Exec(std::string("UPDATE CaseInfo SET DownloadStatusID = '0', ErrInfo = '' WHERE ID = '") + kId + "'");
    server.ClearRequests();
    EXPECT_NE(Download(), 0) << output;
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_EQ(Column("DownloadStatusID"), "3");
    const std::string errInfo = Column("ErrInfo");
    EXPECT_NE(errInfo.find("The folder " + folder + " could not be made: " + c.why), std::string::npos) << errInfo;
    EXPECT_NE(output.find(folder), std::string::npos) << output;
  }
  ::chmod(readOnly.c_str(), 0755);
}

}  // namespace
