// A database tool that holds one case's row (SELECT ... FOR UPDATE in an
// open transaction) while a download is stopped: the pause waits for that
// row a moment only, pauses every case whose row is free, and names the
// held one as another session's lock, never as a server the run lost.

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>

#include "engine/runtime/case_write_gate.h"
#include "tests/host/hooked_site.h"
#include "tests/host/program_run.h"
#include "tests/host/server_database.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int32_t kSite = 20;
constexpr int kCases = 3;

std::string CaseId(int n) { return hosttest::NumberedCaseId("4E1D0B0C", n); }

class HeldRow : public ::testing::Test {
 protected:
  void SetUp() override {
    KORM_REQUIRE_MARIADB();
    database.emplace();
    ASSERT_EQ(hosttest::MakeServerHost(base, database->name(), scratch.path()).code, 0);
    database->Exec("UPDATE Site SET MaxThreads = '1', ItemInterval = '0' WHERE ID = " + std::to_string(kSite));
    for (int n = 1; n <= kCases; ++n) {
      database->Exec("INSERT INTO CaseInfo (ID, SiteID, PubNO, CaseTypeID, DownloadStatusID, IsDeleted, CreatedBy) "
                     "VALUES ('" + CaseId(n) + "', '20', 'WO" + std::to_string(n) + "', '99', '0', '0', 'alice')");
    }
  }
  void TearDown() override { brivo::SetCaseWriteGate(nullptr); }
  std::string State(int n) const {
    return database->Query("SELECT DownloadStatusID FROM CaseInfo WHERE ID = '" + CaseId(n) + "'");
  }

  testsupport::TempDir work;
  testsupport::TempDir scratch;
  std::string base = work / "alice";
  std::optional<hosttest::OwnServerDatabase> database;
};

// The first case is in its site, the other two wait for their turn; the
// tool holds the second one's row when the stop comes.
TEST_F(HeldRow, AStopPausesEveryFreeCaseAndNamesTheHeldOne) {
  const db::ConnectionRef tool = database->Connect();
  hosttest::HookedSite site(kSite);
  hosttest::SiteMoments moments;
  moments.during = [&](int n) {
    if (n != 1) return;
    tool->Execute("START TRANSACTION");
    tool->Execute("SELECT ID FROM CaseInfo WHERE ID = '" + CaseId(2) + "' FOR UPDATE");
    std::raise(SIGTERM);
  };
  site.At(moments);
  const hosttest::Outcome o = hosttest::RunInProcess({"download", "--base", base, "--user", "alice", "--all"});
  site.At({});
  tool->Execute("ROLLBACK");
  EXPECT_EQ(o.code, 143) << o.out << o.err;
  EXPECT_EQ(o.out.find("lost the server"), std::string::npos) << o.out;
  EXPECT_EQ(o.err.find("lost the server"), std::string::npos) << o.err;
  EXPECT_NE(o.out.find("Case " + CaseId(2) + " stays as it was, not paused: another database session holds its row"),
            std::string::npos)
      << o.out;
  // Paused, or finished by the case under way.
  EXPECT_TRUE(State(1) == "1" || State(1) == "8") << State(1);
  EXPECT_EQ(State(3), "1");
  EXPECT_NE(State(2), "1");
  EXPECT_EQ(site.Started(), 1);
}

}  // namespace
