#pragma once
// The server lock of a MariaDB / MySQL database: the named lock of a run's
// user, held on a lock session of its own (database_lock.h).

#include <chrono>
#include <optional>
#include <string>

#include "dal/relational_database.h"
#include "platform/db/connection.h"

namespace brivo::host {

// A run speaks on its lock sessions at least this often (LockKeepAlive), and
// the server ends a lock session idle for kLockSessionIdle: a session whose
// client vanished holds its lock no longer than that.
inline constexpr std::chrono::seconds kLockKeepAlive{60};
inline constexpr std::chrono::seconds kLockSessionIdle = 5 * kLockKeepAlive;

// The server's lock name for user's hosts on the database databaseName,
// computed on conn, a session on that database.
std::string ServerLockName(const db::ConnectionRef& conn, const std::string& databaseName, const std::string& user);

// A session of its own on a MariaDB / MySQL database for a cheap statement
// (a look at the cases' states), with the time-outs of the lock's session,
// so that a server that froze is found within the run's bound whatever the
// database's command time-out. Null for another kind of database.
db::ConnectionRef OpenCheckSession(korm::dal::CRelationalDatabase& database);

// Whether no run of user holds its lock on database, a MariaDB / MySQL
// one, now; nothing for another kind of database. A server's error reaches
// the caller as com::ComError.
std::optional<bool> UserLockFree(korm::dal::CRelationalDatabase& database, const std::string& user);

}  // namespace brivo::host
