// brivo list in-process on a base directory made as brivo init makes it:
// a saved result page of the US granted-patent database walked over its
// three pages with --auto-next, the cases stored under the query and handed
// to the download; a site whose adapter has no walker yet; a missing page.
// The case addresses point at the loopback server, so no download leaves
// the machine.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "adapters/frame/register_adapters.h"
#include "host/base_directory.h"
#include "host/commands.h"
#include "platform/db/connection.h"
#include "tests/adapters/base_database.h"
#include "tests/db/scratch_database.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace {

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

class BrivoListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    brivo::host::InitBaseDirectory(base);
    Exec("UPDATE SystemConfig SET Value = '" + server.Url("") + "' WHERE NameE = 'USPatFTServer'");
  }
  void Exec(const std::string& sql) const { adaptertest::BaseExec(base, sql); }
  std::string Count(const std::string& sql) const { return adaptertest::BaseValue(base, sql); }
  Outcome List(const std::vector<std::string>& extra) const {
    std::vector<std::string> args = {"list", "--base", base, "--site", "30", "--query", "Widgets", "--items", "basic"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream out, err;
    const int code = brivo::host::RunBrivo(args, out, err);
    return {code, out.str(), err.str()};
  }

  testsupport::TempDir work;
  std::string base = work / "base";
  testsupport::FixtureServer server;
  testsupport::FastClock fast;
  testsupport::ScopedClock scoped{fast};
};

TEST_F(BrivoListTest, WalksThreePagesAndDownloadsTheirCases) {
  const Outcome o = List({"--page", testsupport::FixturePath("sites/us_patft/results_1.html"), "--auto-next"});
  EXPECT_NE(o.out.find("Page 3: file://"), std::string::npos) << o.out << o.err;
  EXPECT_EQ(o.out.find("Page 4:"), std::string::npos);
  EXPECT_NE(o.out.find("Cases collected: 7"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("Summary:"), std::string::npos);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM CaseInfo WHERE SiteID = '30' AND DownloadStatusID <> '0'"), "7");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Query_CaseInfo l JOIN Query q ON q.ID = l.QueryID WHERE q.Name = 'Widgets'"),
            "7");
  EXPECT_EQ(Count("SELECT URL FROM CaseInfo WHERE IPNO = '7654321'").rfind(server.Url(""), 0), 0u);

  // Again without --auto-next: the same query, the first page only.
  const Outcome again = List({"--page", testsupport::FixturePath("sites/us_patft/results_1.html")});
  EXPECT_EQ(again.out.find("Page 2:"), std::string::npos) << again.out;
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Query WHERE Name = 'Widgets'"), "1");
}

TEST_F(BrivoListTest, RefusesWhatItCannotWalk) {
  struct Row {
    std::vector<std::string> args;
    const char* message;
  };
  const Row rows[] = {
      {{"list", "--base", base, "--site", "210", "--query", "Q", "--page",
        testsupport::FixturePath("sites/us_patft/results_1.html")},
       "site 210 has no result-list walker yet"},
      {{"list", "--base", base, "--site", "90", "--query", "Q", "--page",
        testsupport::FixturePath("sites/us_patft/results_1.html")},
       "site 90 has no adapter"},
      {{"list", "--base", base, "--site", "30", "--query", "Q", "--page", work / "missing.html"},
       "cannot read the page"},
      {{"list", "--base", base, "--site", "30", "--query", "Q"}, "--page FILE or --url URL"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    std::ostringstream out, err;
    EXPECT_NE(brivo::host::RunBrivo(row.args, out, err), 0);
    EXPECT_NE(err.str().find(row.message), std::string::npos) << err.str();
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Query WHERE Name = 'Q'"), "0");
}

}  // namespace
