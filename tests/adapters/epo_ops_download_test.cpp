// brivo end to end against the loopback service: the account's login set
// with `brivo site set-login`, an EP case added and downloaded with every
// item, its columns and files read back.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "host/base_directory.h"
#include "host/commands.h"
#include "platform/db/connection.h"
#include "tests/adapters/base_database.h"
#include "tests/adapters/epo_ops_world.h"
#include "tests/db/scratch_database.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace {

// What one run of the command leaves behind: its exit code and the text of both streams, copied
// out so that a test can start another run and still compare this one.
struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// Runs the command inside the test's own process. std::cin is shared by the whole process, so its
// buffer is exchanged for the given input and put back before that local stream is destroyed. With
// the default input a read meets end of file at once instead of waiting for a terminal.
Outcome Brivo(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::streambuf* saved = std::cin.rdbuf(in.rdbuf());
  std::ostringstream out, err;
  const int code = brivo::host::RunBrivo(args, out, err);
  std::cin.rdbuf(saved);
  return {code, out.str(), err.str()};
}

class OpsDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    brivo::host::InitBaseDirectory(base);
    adaptertest::ServeOpsEpCase(ops);
    Exec("UPDATE Site SET URL = 'HTTP://" + ops.HostPort() + adaptertest::kRest + "' WHERE ID = 11");
  }
  void Exec(const std::string& sql) const { adaptertest::BaseExec(base, sql); }
  std::string Column(const std::string& sql) const { return adaptertest::BaseValue(base, sql); }

  // Declared before base, whose initializer uses it: members are initialized in the order of
  // declaration.
  testsupport::TempDir work;
  std::string base = work / "base";
  testsupport::FixtureServer ops{"ops"};
};

TEST_F(OpsDownload, EpCaseWithEveryItem) {
  // An UPDATE that matches no row raises no error, so the address is read back before anything
  // depends on it.
  EXPECT_EQ(Column("SELECT URL FROM Site WHERE ID = 11"), "HTTP://" + ops.HostPort() + "/3.2/rest-services/");
  const Outcome login = Brivo({"site", "set-login", "11", "--base", base}, std::string(adaptertest::kOpsLogin) + "\n");
  ASSERT_EQ(login.code, 0) << login.err;
  EXPECT_EQ(login.out.find("S3cr3t"), std::string::npos) << login.out;
  EXPECT_EQ(Column("SELECT LoginPostData FROM Site WHERE ID = 11"), adaptertest::kOpsLogin);

  const Outcome added = Brivo({"case", "add", "--base", base, "--site", "11", "--pub", "EP1234567"});
  ASSERT_EQ(added.code, 0) << added.err;
  // The first line printed is the new case's ID; the download, the queries and the folder below
  // all use it.
  const std::string id = added.out.substr(0, added.out.find('\n'));

  testsupport::FastClock fast;
  testsupport::ScopedClock scoped{fast};
  const Outcome o = Brivo({"download", "--base", base, id});
  EXPECT_EQ(o.code, 0) << o.out << o.err;
  EXPECT_NE(o.out.find(id + "  site 11  Finished"), std::string::npos) << o.out;

  const std::string where = " FROM CaseInfo WHERE ID = '" + id + "'";
  EXPECT_EQ(Column("SELECT Name" + where), "Tablet with delayed release of the active substance");
  EXPECT_EQ(Column("SELECT AppNO" + where), "EP20080012345");
  EXPECT_EQ(Column("SELECT NatClass" + where), "A61K9/2054; A61P25/28");
  EXPECT_EQ(Column("SELECT LawStatus" + where), "+ NO OPPOSITION FILED");
  EXPECT_EQ(Column("SELECT Cited" + where), "US5000001\r\nWO2005012345");
  // Document, front page and abstract picture in that order, 1 meaning obtained. A front page that
  // failed with status 3 would read "131".
  EXPECT_EQ(Column("SELECT DocStatusID || DocFStatusID || APicStatusID" + where), "111");
  EXPECT_EQ(Column("SELECT ErrInfo" + where), "NULL");  // stored empty

  const std::string folder = base + "/Cases/" + id + "/Download";
  EXPECT_NE(adaptertest::ShellOutput("pdfinfo '" + folder + "/Doc.pdf'").find("Pages:           12"),
            std::string::npos);
  EXPECT_NE(adaptertest::ShellOutput("pdfinfo '" + folder + "/DocFrontPage.pdf'").find("Pages:           1"),
            std::string::npos);
  EXPECT_NE(adaptertest::ShellOutput("qpdf --json --json-key=outlines '" + folder + "/Doc.pdf'")
                .find("\"title\": \"CLAIMS\""),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(folder + "/AbstractPic.jpg"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/Thumbnail.jpg"));
  // The token is the first thing asked for, ahead of every page of the case.
  EXPECT_EQ(ops.Requests().front().path, "/3.2/auth/accesstoken");
}

// A case added by its application number alone is asked for by it.
TEST_F(OpsDownload, ACaseAddedByItsApplicationIsAskedByIt) {
  ASSERT_EQ(Brivo({"site", "set-login", "11", "--base", base}, std::string(adaptertest::kOpsLogin) + "\n").code, 0);
  const Outcome added = Brivo({"case", "add", "--base", base, "--site", "11", "--app", "EP 08 012 345.6"});
  ASSERT_EQ(added.code, 0) << added.err;
  const std::string id = added.out.substr(0, added.out.find('\n'));
  testsupport::FastClock fast;
  testsupport::ScopedClock scoped{fast};
  // The outcome is left unchecked because this test looks only at what was asked.
  Brivo({"download", "--base", base, "--items", "basic", id});
  std::vector<std::string> asked;
  for (const auto& r : ops.Requests()) {
    // The exact path leaves out the token request and any inquiry by publication. The body
    // expected is the typed number without its spaces and without the digit after the point: "EP
    // 08 012 345.6" becomes "EP08012345".
    if (r.path == std::string(adaptertest::kRest) + "published-data/application/epodoc/full-cycle") asked.push_back(r.body);
  }
  EXPECT_EQ(asked, std::vector<std::string>{"EP08012345"});
}

// Each refusal has a single cause: site 11 exists but gets no line, while site 12 gets a line but
// is not in the base.
TEST_F(OpsDownload, SetLoginNeedsAKnownSiteAndALine) {
  const Outcome none = Brivo({"site", "set-login", "11", "--base", base}, "");
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(none.err.find("no login on standard input"), std::string::npos) << none.err;
  const Outcome unknown = Brivo({"site", "set-login", "12", "--base", base}, "a:b\n");
  EXPECT_EQ(unknown.code, 1);
  EXPECT_NE(unknown.err.find("no site with number 12"), std::string::npos) << unknown.err;
  const Outcome help = Brivo({"site", "set-login", "--help"});
  EXPECT_NE(help.out.find("brivo download --site 11"), std::string::npos) << help.out;
}

}  // namespace
