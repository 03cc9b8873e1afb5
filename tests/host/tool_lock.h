#pragma once
// Another database session's lock, taken by a database tool while a test's
// commands run and let go at the end: a row or a gap, a table held for
// reading or writing, the global read lock a backup takes, the table's
// definition an ALTER TABLE waits for, or a named server lock waited for.

#include <string>
#include <thread>

#include "platform/db/connection.h"
#include "tests/host/server_database.h"
#include "tests/support/mariadb_server.h"

namespace hosttest {

enum class LockKind { kRow, kTableRead, kTableWrite, kGlobalRead, kAlterWaiting, kNamedWaiting };

const char* LockKindName(LockKind kind);

class ToolLock {
 public:
  ToolLock(const OwnServerDatabase& database, const testsupport::MariaDbServer& server)
      : database_(database), server_(server) {}
  ~ToolLock() { LetGo(); }
  ToolLock(const ToolLock&) = delete;
  ToolLock& operator=(const ToolLock&) = delete;

  // On table: a row lock holds the rows where says (every row and the
  // gaps between them when it says nothing); a table lock and an ALTER the
  // whole table; the global read lock every table. A named lock is asked
  // for every name of the table's Name column (the locks' own table: the
  // run's and its cases'), each in a session of its own that waits for it.
  void Take(LockKind kind, const std::string& table, const std::string& where = {});
  void LetGo();

 private:
  // A statement from a process of its own, waited for until it ends: a
  // stop of an in-process run ends the waits of this process's sessions,
  // which would end the tool's.
  void RunApart(const std::string& sql);

  const OwnServerDatabase& database_;
  const testsupport::MariaDbServer& server_;
  db::ConnectionRef tool_;
  std::vector<std::thread> apart_;
  LockKind kind_ = LockKind::kRow;
};

}  // namespace hosttest
