// A case whose row another hand deletes while a download runs (a database
// tool, or `case delete` once the run's locks were lost) stops only itself:
// deleted before its turn or while its own fetch goes on, it is named once
// in the summary as deleted meanwhile, and the run finishes the others and
// ends with 1, since it did not download all it was asked. A case a list
// run stored and deletes meanwhile is told so too, and only so.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/runtime/case_write_gate.h"
#include "host/commands.h"
#include "tests/host/base_sql.h"
#include "tests/host/hooked_site.h"
#include "tests/host/program_run.h"
#include "tests/host/server_database.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int32_t kSite = 20;
constexpr int kCases = 4;

std::string CaseId(int n) { return hosttest::NumberedCaseId("DE1E7ED0", n); }

class DeletedCase : public ::testing::Test {
 protected:
  void SetUp() override {
    KORM_REQUIRE_MARIADB();
    database = std::make_unique<hosttest::OwnServerDatabase>();
    site.emplace(kSite);
    ASSERT_EQ(hosttest::MakeServerHost(base, database->name(), scratch.path()).code, 0);
    database->Exec("UPDATE Site SET MaxThreads = '1', ItemInterval = '0' WHERE ID = " + std::to_string(kSite));
  }
  void TearDown() override { brivo::SetCaseWriteGate(nullptr); }

  testsupport::TempDir work;
  testsupport::TempDir scratch;
  std::string base = work / "alice";
  std::unique_ptr<hosttest::OwnServerDatabase> database;
  std::optional<hosttest::HookedSite> site;
};

TEST_F(DeletedCase, ACaseDeletedMeanwhileStopsOnlyItself) {
  const struct {
    const char* name;
    // The case whose fetch the second case's row is deleted in.
    int during;
    int started;
  } cases[] = {
      {"deleted while the first case is fetched, before its turn", 1, kCases - 1},
      {"deleted while its own fetch goes on", 2, kCases},
  };
  testsupport::FastClock fast;
  testsupport::ScopedClock scoped{fast};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    database->Exec("DELETE FROM CaseInfo WHERE PubNO LIKE 'WO%'");
    for (int n = 1; n <= kCases; ++n) {
      database->Exec("INSERT INTO CaseInfo (ID, SiteID, PubNO, CaseTypeID, DownloadStatusID, IsDeleted, CreatedBy) "
                     "VALUES ('" + CaseId(n) + "', '20', 'WO" + std::to_string(n) + "', '99', '0', '0', 'alice')");
    }
    site->Reset();
    hosttest::SiteMoments moments;
    moments.during = [&](int n) {
      if (n == c.during) database->Exec("DELETE FROM CaseInfo WHERE ID = '" + CaseId(2) + "'");
    };
    site->At(moments);
    std::ostringstream out, err;
    const int code = brivo::host::RunBrivo({"download", "--base", base, "--user", "alice", "--all"}, out, err);
    site->At({});
    // The others finish, but the run did not download all it was asked.
    EXPECT_EQ(code, 1) << out.str() << err.str();
    EXPECT_EQ(err.str(), "brivo download: not every case was finished (1 Deleted meanwhile, 3 Finished)\n");
    EXPECT_EQ(out.str().find("did not start"), std::string::npos) << out.str();
    EXPECT_EQ(database->Query("SELECT DownloadStatusID FROM CaseInfo WHERE PubNO LIKE 'WO%' ORDER BY ID"), "8,8,8");
    EXPECT_EQ(site->Started(), c.started);
    // Named once in the summary.
    const std::string summary = out.str().substr(std::min(out.str().find("Summary:"), out.str().size()));
    const std::string line = "  " + CaseId(2) + "  site 20  Deleted meanwhile";
    const std::size_t at = summary.find(line);
    EXPECT_NE(at, std::string::npos) << out.str();
    EXPECT_EQ(summary.find(CaseId(2), at + line.size()), std::string::npos) << out.str();
  }
}

// A list run on a SQLite base: while the page's first case is fetched (one
// thread for the site), another hand deletes the second, which waits its
// turn. The summary names it once, deleted meanwhile, and no line says the
// engine did not start it.
TEST(DeletedListedCase, IsToldOnceAsDeletedMeanwhile) {
  testsupport::TempDir work;
  const std::string base = work / "base";
  ASSERT_EQ(hosttest::RunInProcess({"init", base}).code, 0);
  testsupport::FixtureServer server;
  hosttest::ExecInBase(base, "UPDATE SystemConfig SET Value = '" + server.Url("") + "' WHERE NameE = 'USPatFTServer'");
  hosttest::ExecInBase(base, "UPDATE Site SET MaxThreads = '1', ItemInterval = '0' WHERE ID = 30");
  server.On({.path = "/results.html"},
            testsupport::Reply::Ok(testsupport::ReadFileBytes(testsupport::FixturePath("sites/us_patft/results_2.html"))));
  auto gate = std::make_shared<testsupport::Gate>();
  server.On({.path = "/netacgi/nph-Parser"},
            testsupport::Reply::Ok(testsupport::ReadFileBytes(testsupport::FixturePath("sites/us_patft/case.html")))
                .WaitFor(gate));
  testsupport::FastClock fast;
  testsupport::ScopedClock scoped{fast};
  hosttest::Outcome o;
  std::thread run([&] {
    o = hosttest::RunInProcess(
        {"list", "--base", base, "--site", "30", "--query", "Widgets", "--items", "basic", "--url", server.Url("/results.html")});
  });
  const auto fetching = [&] {
    for (const auto& r : server.Requests())
      if (r.path == "/netacgi/nph-Parser") return true;
    return false;
  };
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!fetching() && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const std::string waiting =
      hosttest::ValueInBase(base, "SELECT ID FROM CaseInfo WHERE SiteID = '30' AND DownloadStatusID <> '2'");
  hosttest::ExecInBase(base, "DELETE FROM CaseInfo WHERE ID = '" + waiting + "'");
  gate->Open();
  run.join();
  ASSERT_FALSE(waiting.empty());
  EXPECT_EQ(o.code, 1) << o.out << o.err;
  EXPECT_EQ(o.out.find("did not start"), std::string::npos) << o.out;
  const std::string summary = o.out.substr(std::min(o.out.find("Summary:"), o.out.size()));
  const std::string line = "  " + waiting + "  site 30  Deleted meanwhile";
  const std::size_t at = summary.find(line);
  EXPECT_NE(at, std::string::npos) << o.out;
  EXPECT_EQ(summary.find(waiting, at + line.size()), std::string::npos) << o.out;
}

}  // namespace
