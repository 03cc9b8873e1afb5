// A thread that keeps its sessions logs in to a MariaDB server once for
// all its opens of it, where the connection asks for that: its later opens
// take the session back, without a round trip. A kept session that the
// server ended (a restart, a kill) is opened anew at the next open, or, when
// the first call finds it gone, the call is made on a new session where it
// only reads; a write, or a call inside a transaction, reports the error as
// before. A session that may hold something (a lock session, one left in
// a transaction, one whose server went away) is never kept.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/com/error.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/db/session_keeper.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/tcp_proxy.h"

namespace {

std::string ThroughPort(int port) {
  const testsupport::MariaDbServer& server = testsupport::TestMariaDb();
  return "Driver={MariaDB};Server=127.0.0.1;Port=" + std::to_string(port) + ";Database=" + server.database +
         ";User Id=" + server.user + ";Password=" + server.password;
}

std::string FirstValue(const db::ConnectionRef& conn, const std::string& sql) {
  db::Recordset rs;
  rs.Open(sql, conn);
  return rs.Fields().Item(0).Value().ToString();
}

class KeptServerSession : public ::testing::Test {
 protected:
  void SetUp() override {
    KORM_REQUIRE_MARIADB();
    proxy.emplace(testsupport::TestMariaDb().port);
    admin = Open(false);
  }

  db::ConnectionRef Open(bool keep) const {
    auto conn = std::make_shared<db::Connection>();
    conn->SetKeepServerSession(keep);
    conn->Open(ThroughPort(proxy->port()));
    return conn;
  }
  // The server's number of the session a kept connection opens, closed again.
  std::string SessionOfNextOpen() const {
    const db::ConnectionRef conn = Open(true);
    const std::string id = FirstValue(conn, "SELECT CONNECTION_ID()");
    conn->Close();
    return id;
  }
  // Ends the session on the server and waits until the server let it go.
  void Kill(const std::string& id) const {
    admin->Execute("KILL " + id);
    for (int i = 0; i < 200; ++i) {
      if (FirstValue(admin, "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + id) == "0") break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The proxy passes the end on to the client.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  std::optional<testsupport::TcpProxy> proxy;
  db::ConnectionRef admin;
};

TEST_F(KeptServerSession, AThreadLogsInOnceForAllItsOpens) {
  const struct {
    const char* name;
    bool keeper;
    bool keep;
    int logins;
  } cases[] = {
      {"kept on a thread that keeps its sessions", true, true, 1},
      {"a connection that does not ask for it (a lock session)", true, false, 5},
      {"a thread that keeps nothing", false, true, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<db::SessionKeeper> keeper;
    if (c.keeper) keeper.emplace();
    const int before = proxy->Connections();
    std::string first;
    for (int i = 0; i < 5; ++i) {
      const db::ConnectionRef conn = Open(c.keep);
      EXPECT_EQ(conn->SessionTaken(), c.logins == 1 && i > 0);
      const std::string id = FirstValue(conn, "SELECT CONNECTION_ID()");
      if (i == 0) first = id;
      EXPECT_EQ(id == first, c.logins == 1 || i == 0);
      conn->Close();
    }
    EXPECT_EQ(proxy->Connections() - before, c.logins);
  }
}

TEST_F(KeptServerSession, AThreadsSessionsAreItsOwn) {
  const db::SessionKeeper keeper;
  const std::string mine = SessionOfNextOpen();
  std::string theirs;
  std::thread other([&] {
    const db::SessionKeeper own;
    theirs = SessionOfNextOpen();
  });
  other.join();
  EXPECT_NE(theirs, mine);
  EXPECT_EQ(SessionOfNextOpen(), mine);
}

TEST_F(KeptServerSession, WhatMayHoldSomethingIsNotKept) {
  const db::SessionKeeper keeper;
  const struct {
    const char* name;
    std::function<void(db::Connection&, const std::string&)> work;
  } cases[] = {
      {"a transaction begun as text and left open",
       [](db::Connection& c, const std::string&) { c.Execute("START TRANSACTION"); }},
      {"a call that found the server gone",
       [this](db::Connection& c, const std::string& id) {
         Kill(id);
         EXPECT_THROW(c.Execute("DO 2"), com::ComError);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const db::ConnectionRef conn = Open(true);
    const std::string id = FirstValue(conn, "SELECT CONNECTION_ID()");
    c.work(*conn, id);
    conn->Close();
    EXPECT_NE(SessionOfNextOpen(), id);
  }
}

TEST_F(KeptServerSession, ASessionTheServerEndedIsOpenedAnew) {
  const db::SessionKeeper keeper;
  // Ended while kept: the open finds it so and logs in again.
  std::string id = SessionOfNextOpen();
  Kill(id);
  const db::ConnectionRef reopened = Open(true);
  EXPECT_FALSE(reopened->SessionTaken());
  const std::string fresh = FirstValue(reopened, "SELECT CONNECTION_ID()");
  EXPECT_NE(fresh, id);
  reopened->Close();

  // Ended after it was taken, before its first call.
  const struct {
    const char* name;
    std::function<std::string(const db::ConnectionRef&)> call;
    bool repeated;
  } cases[] = {
      {"a read is made again on a new session",
       [](const db::ConnectionRef& c) { return FirstValue(c, "SELECT CONNECTION_ID()"); }, true},
      {"a transaction is begun on a new session",
       [](const db::ConnectionRef& c) {
         c->BeginTrans();
         const std::string id = FirstValue(c, "SELECT CONNECTION_ID()");
         c->CommitTrans();
         return id;
       },
       true},
      {"a write that may have reached the server is not made again",
       [](const db::ConnectionRef& c) {
         c->Execute("DO 1");
         return std::string();
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    id = SessionOfNextOpen();
    const db::ConnectionRef conn = Open(true);
    ASSERT_TRUE(conn->SessionTaken());
    Kill(id);
    if (c.repeated) {
      const std::string now = c.call(conn);
      EXPECT_NE(now, id);
      EXPECT_FALSE(now.empty());
    } else {
      EXPECT_THROW(c.call(conn), com::ComError);
      ASSERT_GE(conn->Errors().Count(), 1);
      EXPECT_TRUE(conn->Errors().Item(0).ServerAway);
    }
    conn->Close();
  }
  // Once proven, a session whose server went away reports it.
  const db::ConnectionRef conn = Open(true);
  id = FirstValue(conn, "SELECT CONNECTION_ID()");
  Kill(id);
  EXPECT_THROW(FirstValue(conn, "SELECT 1"), com::ComError);
  conn->Close();
}

}  // namespace
