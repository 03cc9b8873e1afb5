#pragma once
// What several brivo hosts share is the database, so a run that works cases
// (download, list) holds the databases its engine writes for as long as it
// runs: a SQLite file through a lock file beside it, found by the file's
// resolved path so that two base directories naming one file meet there; a
// MariaDB / MySQL database through a named lock of the server per database
// and user, which the server frees when the session ends, however the
// process ends. Hosts of other users work on one server database side by
// side, each on its own cases.

#include <string>
#include <string_view>
#include <vector>

#include "dal/relational_database.h"
#include "host/base_directory_lock.h"
#include "platform/db/connection.h"

namespace brivo::host {

class DatabaseLocks {
 public:
  DatabaseLocks() = default;
  DatabaseLocks(DatabaseLocks&&) noexcept = default;
  DatabaseLocks& operator=(DatabaseLocks&&) = delete;
  DatabaseLocks(const DatabaseLocks&) = delete;
  DatabaseLocks& operator=(const DatabaseLocks&) = delete;
  // Ends the server sessions, which frees their locks.
  ~DatabaseLocks();

 private:
  friend DatabaseLocks LockDatabases(const std::vector<korm::dal::RelationalDatabaseRef>& databases,
                                     const std::string& user, std::string_view command, const std::string& base);
  std::vector<BaseDirectoryLock> files_;
  std::vector<db::ConnectionRef> sessions_;
};

// The lock file of a SQLite database file: beside its resolved path.
std::string DatabaseLockFile(const std::string& file);

// The server's lock name for user's hosts on the database databaseName.
std::string ServerLockName(const std::string& databaseName, const std::string& user);

// Takes each database for the run of command by user from base (databases
// met twice are taken once; others than SQLite and MariaDB / MySQL are not
// locked). Throws std::runtime_error naming the other host when one holds a
// database.
DatabaseLocks LockDatabases(const std::vector<korm::dal::RelationalDatabaseRef>& databases, const std::string& user,
                            std::string_view command, const std::string& base);

// LockDatabases for the default and case databases of the download engine
// on the calling thread.
DatabaseLocks LockEngineDatabases(const std::string& user, std::string_view command, const std::string& base);

}  // namespace brivo::host
