// The choice of a download's cases on a server database, through a
// loopback proxy that keeps what each connection sent: the run reads its cases, their sites and takes their
// locks in a few statements and connections however many cases it has, and
// its lock session is spoken on while the cases are chosen (a selection
// that outlasts the server's idle time keeps its lock). And `brivo cases`
// shows a case left downloading by a run that no longer holds it as
// interrupted.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/database_lock.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "tests/host/program_run.h"
#include "tests/host/server_database.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/tcp_proxy.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace {

std::string CaseId(int n) { return hosttest::NumberedCaseId("5E1EC700", n); }

using testsupport::WaitUntil;

class CaseSelection : public ::testing::Test {
 protected:
  void SetUp() override {
    KORM_REQUIRE_MARIADB();
    database.emplace();
    proxy.emplace(testsupport::TestMariaDb().port);
    testsupport::MariaDbServer throughProxy = testsupport::TestMariaDb();
    throughProxy.port = proxy->port();
    ASSERT_EQ(hosttest::MakeServerHost(base, database->name(), scratch.path(), throughProxy).code, 0);
  }

  void AddCases(int count, const std::string& status = "0") const {
    for (int n = 1; n <= count; ++n) {
      database->Exec("INSERT INTO CaseInfo (ID, SiteID, PubNO, IPNO, CaseTypeID, DownloadStatusID, IsDeleted, "
                     "CreatedBy) VALUES ('" + CaseId(n) + "', '20', 'WO" + std::to_string(n) + "', 'US765432" +
                     std::to_string(n) + "', '99', '" + status + "', '0', 'alice')");
    }
  }

  // A run that chooses every case of alice and then is refused before
  // anything downloads (site 20 offers no coded XML): what it sent is the
  // choice of its cases and what comes before.
  struct Sent {
    std::vector<testsupport::TcpProxy::Statement> statements;
    int connections = 0;
  };
  Sent ChooseAndStop() {
    const std::size_t before = proxy->Statements().size();
    const int connectionsBefore = proxy->Connections();
    const hosttest::Outcome o =
        hosttest::RunInProcess({"download", "--base", base, "--user", "alice", "--all", "--items", "xml"});
    EXPECT_NE(o.code, 0) << o.out << o.err;
    EXPECT_NE(o.err.find("xml"), std::string::npos) << o.err;
    std::vector<testsupport::TcpProxy::Statement> all = proxy->Statements();
    return {{all.begin() + static_cast<std::ptrdiff_t>(before), all.end()}, proxy->Connections() - connectionsBefore};
  }

  testsupport::TempDir work;
  testsupport::TempDir scratch;
  std::string base = work / "alice";
  std::optional<hosttest::OwnServerDatabase> database;
  std::optional<testsupport::TcpProxy> proxy;
};

// Two cases or thirty: the same statements and connections, bar none per case.
TEST_F(CaseSelection, CasesAreChosenInAFewStatementsWhateverTheirCount) {
  AddCases(2);
  // What a process reads once (its first run) is not the choice's.
  ChooseAndStop();
  const Sent few = ChooseAndStop();
  database->Exec("DELETE FROM CaseInfo WHERE PubNO LIKE 'WO%'");
  AddCases(30);
  const Sent many = ChooseAndStop();
  EXPECT_EQ(many.statements.size(), few.statements.size());
  EXPECT_EQ(many.connections, few.connections);
  // Every case's lock is taken, in one statement.
  const auto takes = std::count_if(many.statements.begin(), many.statements.end(),
                                   [](const auto& s) { return s.sql.find("GET_LOCK(k.name") != std::string::npos; });
  EXPECT_EQ(takes, 1);
}

// The run waits in its choice of cases, once their locks are taken, for
// longer than the keepalive's minute (which passes in a moment): its lock
// session tells the server the run is alive and still holds its lock
// before the choice ends.
TEST_F(CaseSelection, TheLockSessionIsSpokenOnWhileTheCasesAreChosen) {
  AddCases(3);
  testsupport::FastClock clock(1000);
  const testsupport::ScopedClock scoped(clock);
  const std::string marker = work / "choosing";
  const testsupport::ScopedEnv pause("BRIVO_PAUSE_AT", "download-choosing:" + marker);
  const std::size_t before = proxy->Statements().size();
  const auto spoken = [&] {
    const std::vector<testsupport::TcpProxy::Statement> s = proxy->Statements();
    const auto take = std::find_if(s.begin() + static_cast<std::ptrdiff_t>(before), s.end(),
                                   [](const auto& st) { return st.sql.find("GET_LOCK(k.name") != std::string::npos; });
    return take != s.end() && std::any_of(take + 1, s.end(), [&](const auto& st) {
             return st.connection == take->connection &&
                    st.sql.find("UPDATE HostLock SET Alive") != std::string::npos &&
                    st.sql.find("IS_USED_LOCK(Name) = CONNECTION_ID()") != std::string::npos;
           });
  };
  hosttest::Outcome outcome;
  std::thread command([&] {
    outcome = hosttest::RunInProcess({"download", "--base", base, "--user", "alice", "--all"});
  });
  const bool paused = WaitUntil([&] { return std::filesystem::exists(marker); });
  const bool wasSpoken = paused && WaitUntil(spoken, std::chrono::seconds(30));
  // The signal lets the paused choice go on, and the run starts no case.
  if (paused) std::raise(SIGTERM);
  command.join();
  ASSERT_TRUE(paused) << outcome.out << outcome.err;
  EXPECT_TRUE(wasSpoken);
  EXPECT_EQ(outcome.code, 143) << outcome.out << outcome.err;
}

// A case at Downloading: interrupted while no run of alice holds her lock
// (its run lost the server, or was killed), downloading while one does.
TEST_F(CaseSelection, ACaseLeftDownloadingWithoutARunShowsAsInterrupted) {
  AddCases(1, "2");
  const hosttest::Outcome free = hosttest::RunInProcess({"cases", "--base", base, "--user", "alice"});
  EXPECT_EQ(free.code, 0) << free.err;
  EXPECT_NE(free.out.find("Interrupted"), std::string::npos) << free.out;
  EXPECT_EQ(free.out.find("Downloading"), std::string::npos) << free.out;

  const db::ConnectionRef run = database->Connect();
  const std::string lockName = brivo::host::ServerLockName(run, database->name(), "alice");
  db::Recordset rs;
  rs.Open("SELECT GET_LOCK('" + lockName + "', 0)", run);
  ASSERT_EQ(rs.Fields().Item(0).Value().ToString(), "1");
  const hosttest::Outcome held = hosttest::RunInProcess({"cases", "--base", base, "--user", "alice"});
  EXPECT_EQ(held.code, 0) << held.err;
  EXPECT_NE(held.out.find("Downloading"), std::string::npos) << held.out;
  EXPECT_EQ(held.out.find("Interrupted"), std::string::npos) << held.out;
}

}  // namespace
