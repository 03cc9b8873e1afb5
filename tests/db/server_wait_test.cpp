// A MariaDB server that freezes or goes away. Every call on it ends within
// the connection's time-outs, with an error that says the server is away
// (a frozen server is a lost server, never a hang); during a run an open
// waits for the server by the run's one bound, on the process clock.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/com/error.h"
#include "platform/db/connection.h"
#include "platform/db/server_wait.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/tcp_proxy.h"

namespace {

std::string ThroughPort(int port) {
  const testsupport::MariaDbServer& server = testsupport::TestMariaDb();
  return "Driver={MariaDB};Server=127.0.0.1;Port=" + std::to_string(port) + ";Database=" + server.database +
         ";User Id=" + server.user + ";Password=" + server.password;
}

db::ConnectionRef Connection() {
  auto conn = std::make_shared<db::Connection>();
  conn->SetConnectionTimeout(1);
  conn->SetCommandTimeout(1);
  return conn;
}

TEST(FrozenServer, EveryCallEndsWithinItsTimeOutsAsTheServerAway) {
  KORM_REQUIRE_MARIADB();
  const struct {
    const char* name;
    // Frozen once the session is open; else before it opens.
    bool open;
  } cases[] = {
      {"a statement on a session whose server froze", true},
      {"an open of a server that froze after taking the connection", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TcpProxy proxy(testsupport::TestMariaDb().port);
    const db::ConnectionRef conn = Connection();
    if (c.open) conn->Open(ThroughPort(proxy.port()));
    proxy.Freeze();
    try {
      if (!c.open) conn->Open(ThroughPort(proxy.port()));
      conn->Execute("SELECT 1");
      ADD_FAILURE() << "no error";
    } catch (const com::ComError& e) {
      ASSERT_GE(conn->Errors().Count(), 1) << e.Description();
      EXPECT_TRUE(conn->Errors().Item(0).ServerAway) << e.Description();
    }
    proxy.Thaw();
  }
}

// Counts the pauses; the server comes back at a given one.
class RestartingClock : public testsupport::FakeClock {
 public:
  explicit RestartingClock(int backAt, int port) : backAt_(backAt), port_(port) {}
  void Sleep(std::chrono::milliseconds duration) override {
    FakeClock::Sleep(duration);
    if (++pauses == backAt_) back.emplace(testsupport::TestMariaDb().port, port_);
  }
  int pauses = 0;
  std::optional<testsupport::TcpProxy> back;

 private:
  int backAt_;
  int port_;
};

TEST(ServerWait, ARunsOpenWaitsForItsServerUntilTheBoundOrAStop) {
  KORM_REQUIRE_MARIADB();
  const struct {
    const char* name;
    bool inRun;
    bool stopped;
    int backAt;  // the pause after which the server answers; 0: never
    bool opens;
    int pauses;
  } cases[] = {
      {"back after three pauses", true, false, 3, true, 3},
      {"away for good: 30 tries, a pause between two", true, false, 0, false, db::ServerWait::kTries - 1},
      {"a stop asked for: one try", true, true, 3, false, 0},
      {"outside a run: one try", false, false, 3, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A port nobody listens on now.
    int port = 0;
    {
      const testsupport::TcpProxy gone(testsupport::TestMariaDb().port);
      port = gone.port();
    }
    RestartingClock clock(c.backAt, port);
    const testsupport::ScopedClock scoped(clock);
    std::optional<db::ServerWaits> run;
    if (c.inRun) run.emplace([&] { return c.stopped; });
    const db::ConnectionRef conn = Connection();
    try {
      conn->Open(ThroughPort(port));
      EXPECT_TRUE(c.opens);
      conn->Execute("SELECT 1");
    } catch (const com::ComError& e) {
      EXPECT_FALSE(c.opens) << e.Description();
      EXPECT_NE(e.Description().find("Can't connect"), std::string::npos) << e.Description();
    }
    EXPECT_EQ(clock.pauses, c.pauses);
  }
}

}  // namespace
