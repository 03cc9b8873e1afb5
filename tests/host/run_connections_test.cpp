// A download on a server database keeps its connections for the run: behind
// a loopback proxy that counts what reaches the server, a run of three
// times the cases opens no more connections than the smaller one, and each
// case costs only its own statements, never a login.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/host/hooked_site.h"
#include "tests/host/program_run.h"
#include "tests/host/server_database.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/tcp_proxy.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int32_t kSite = 20;
constexpr int kFewCases = 4;
// Two workers, each with its adapter thread, beside the controller.
constexpr int kWorkers = 2;

std::string CaseId(int n) { return hosttest::NumberedCaseId("5E1C0A00", n); }

class RunConnections : public ::testing::Test {
 protected:
  void SetUp() override {
    KORM_REQUIRE_MARIADB();
    database.emplace();
    proxy.emplace(testsupport::TestMariaDb().port);
    site.emplace(kSite);
    testsupport::MariaDbServer throughProxy = testsupport::TestMariaDb();
    throughProxy.port = proxy->port();
    ASSERT_EQ(hosttest::MakeServerHost(base, database->name(), scratch.path(), throughProxy).code, 0);
    database->Exec("UPDATE Site SET MaxThreads = '" + std::to_string(kWorkers) + "', ItemInterval = '0' WHERE ID = " +
                   std::to_string(kSite));
  }

  void AddCases(int count) const {
    database->Exec("DELETE FROM CaseInfo WHERE PubNO LIKE 'WO%'");
    for (int n = 1; n <= count; ++n) {
      database->Exec("INSERT INTO CaseInfo (ID, SiteID, PubNO, CaseTypeID, DownloadStatusID, IsDeleted, CreatedBy) "
                     "VALUES ('" + CaseId(n) + "', '20', 'WO" + std::to_string(n) + "', '99', '0', '0', 'alice')");
    }
  }

  struct Sent {
    int connections = 0;
    std::size_t statements = 0;
  };
  // What a download of every case of count sends through the proxy.
  Sent Download(int count) {
    AddCases(count);
    site->Reset();
    const int connectionsBefore = proxy->Connections();
    const std::size_t statementsBefore = proxy->Statements().size();
    const hosttest::Outcome o = hosttest::RunInProcess({"download", "--base", base, "--user", "alice", "--all"});
    EXPECT_EQ(o.code, 0) << o.out << o.err;
    EXPECT_EQ(site->Started(), count);
    EXPECT_EQ(database->Query("SELECT COUNT(*) FROM CaseInfo WHERE PubNO LIKE 'WO%' AND DownloadStatusID <> '8'"),
              "0");
    return {proxy->Connections() - connectionsBefore, proxy->Statements().size() - statementsBefore};
  }

  testsupport::TempDir work;
  testsupport::TempDir scratch;
  std::string base = work / "alice";
  std::optional<hosttest::OwnServerDatabase> database;
  std::optional<testsupport::TcpProxy> proxy;
  std::optional<hosttest::HookedSite> site;
};

TEST_F(RunConnections, ConnectionsDoNotGrowWithTheCasesOfARun) {
  // The engine's start timers pass in a moment.
  testsupport::FastClock clock(50);
  const testsupport::ScopedClock scoped(clock);
  // What a process does once (its first run) is not the run's.
  Download(1);
  const Sent few = Download(kFewCases);
  const Sent many = Download(3 * kFewCases);
  EXPECT_EQ(many.connections, few.connections) << few.statements << " and " << many.statements << " statements";
  // A handful per thread of the run at most: the controller, its checks
  // and locks, each worker's adapter.
  EXPECT_LE(few.connections, 4 + 2 * kWorkers);
}

}  // namespace
