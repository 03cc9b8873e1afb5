#pragma once
// A database of its own on the MariaDB test server for the host's tests, and
// base directories whose default database it is.

#include <string>

#include "platform/db/connection.h"
#include "tests/host/program_run.h"
#include "tests/support/mariadb_server.h"

namespace hosttest {

// The connection string of database on the test server (or on server).
std::string ServerConnectionString(const std::string& database,
                                   const testsupport::MariaDbServer& server = testsupport::TestMariaDb());

// Created empty, dropped at the end.
class OwnServerDatabase {
 public:
  explicit OwnServerDatabase(const testsupport::MariaDbServer& server = testsupport::TestMariaDb());
  ~OwnServerDatabase();
  OwnServerDatabase(const OwnServerDatabase&) = delete;
  OwnServerDatabase& operator=(const OwnServerDatabase&) = delete;

  const std::string& name() const { return name_; }
  db::ConnectionRef Connect() const;
  void Exec(const std::string& sql) const;
  // The rows as "a|b" joined by ",".
  std::string Query(const std::string& sql) const;

 private:
  testsupport::MariaDbServer server_;
  std::string name_;
};

// Makes base a base directory whose default database is database, the way
// docs/several-hosts.md tells a user: init, the element, the password, init. scratch
// takes the program's streams. Returns what init's second run gave.
Outcome MakeServerHost(const std::string& base, const std::string& database, const std::string& scratch,
                       const testsupport::MariaDbServer& server = testsupport::TestMariaDb());

// The n-th case ID of a test, its first group the test's own (8 hex
// digits), so that tests sharing one server never meet each other's cases.
std::string NumberedCaseId(const char* group, int n);

// Waits (a minute at most) until the server has let go of every lock a
// HostLock row of database names: a user's, a case's.
void WaitUntilNoLockHeld(const OwnServerDatabase& database);

// Ends every session on database but the one that asks, as another
// session's KILL of a run's connections does.
void KillOtherSessions(const OwnServerDatabase& database);

}  // namespace hosttest
