#pragma once
// What several brivo hosts share is the database, so a run that works cases
// (download, list) holds the databases its engine writes for as long as it
// runs: a SQLite file by the file itself (database_file_lock.h; every path
// and hard link to the file meets there) and through a lock file beside its
// resolved path that names the holder; a MariaDB / MySQL database through a
// named lock of the server per database and user, taken on a session of
// its own, which the server frees when the session ends, however the
// process ends. The user's part of the server lock's name is the server's
// sort key of the name under the collation of CaseInfo.CreatedBy, so that
// names the user's own cases are found by share one lock. Hosts of other
// users work on one server database side by side, each on its own cases;
// each case a run works is held by a lock of its own on the same session,
// so that of several hosts naming one case only one works it. Each taker of
// a server lock counts one more in the lock's row of the table HostLock, so
// a run that takes its lock again can tell whether another host held it
// meanwhile (a case's lock alike, counted in the statement that takes it:
// a run writes nothing of a case another host held meanwhile). The user's
// lock's taker records there its session, machine, boot and process with
// its start time: a session that no run works on any more (the run's own
// earlier one, whose client side alone ended; one of a process gone in this
// boot of this machine) is ended and its lock taken, never named as another
// host.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dal/relational_database.h"
#include "host/base_directory_lock.h"
#include "host/case_lock.h"
#include "host/database_file_lock.h"
#include "host/server_lock.h"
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

  // Empty while every lock is held. A server session that ended (killed,
  // timed out, a server restart) is opened again, the server waited for a
  // while when it does not answer (not once a signal came), and takes its
  // lock again where it is free and no other host held it meanwhile.
  // Otherwise the cause, in one line; a lock once lost stays lost. Not for
  // several threads at once (CaseWriteLock keeps them apart).
  std::string Check();

  // Holds the case id for this run on each server database, for the run's
  // life: of several hosts that name one case, the one that holds it works
  // it. Empty when held (or no server database is locked); else the
  // refusal, in one line, naming the host that holds it (by owner, the
  // case's user, when that user's run is the one). A host of the owner
  // that does not hold the case leaves it free. On the main thread only.
  std::string HoldCase(const std::string& id, const std::string& owner);
  // HoldCase for each case, a few hundred cases a statement; the refusal
  // of the first case (in the order given) another host holds.
  std::string HoldCases(const std::vector<CaseToHold>& cases);
  // The condition, on a CaseInfo row's ID column, under which a statement
  // on the server database of connStr may write the row: the run still
  // holds its lock there, and no other run holds the row's case. Empty for
  // a database without a server lock. No round trip; not while Check runs.
  std::string CaseRowCondition(const std::string& connStr) const;

 private:
  struct ServerLock {
    std::string connStr;
    // The database's own, for the sessions the lock opens; the command
    // time-out at most the default one.
    std::optional<int32_t> connectionTimeout;
    std::optional<int32_t> commandTimeout;
    std::string database;
    std::string where;
    std::string name;
    // The lock's count of takers when this run took it.
    std::string generation;
    // The server connection that holds the lock for this run (the one
    // HostLock records).
    std::string sessionId;
    db::ConnectionRef session;
    // The cases the run holds, in the order taken, each with its lock's
    // count of takers when this run took it; and where each is, by lock
    // name.
    struct HeldCase {
      std::string id;
      std::string name;
      std::string generation;
    };
    std::vector<HeldCase> cases;
    std::map<std::string, std::size_t> caseAt;
  };
  struct CaseTake {
    std::string name;
    bool taken = false;
  };
  // Takes the lock of each case of ids that is free on lock's session and
  // counts this run as its next taker, noting it among the run's cases;
  // for each case, its lock's name and whether it was taken.
  static std::vector<CaseTake> TakeCases(ServerLock& lock, const std::vector<std::string>& ids);
  // The holder of owner's lock on lock's database whose locks a server
  // restart freed and who may take them back; empty for none, or for this
  // run's own user.
  std::string RestartedOwner(const ServerLock& lock, const std::string& owner) const;
  // Takes the run's cases again on session, which took the run's lock
  // again; empty when it did and no other host took one meanwhile, else
  // why the lock is lost: who holds one now, or which cases another host
  // held meanwhile (the run writes nothing of them).
  std::string TakeCasesAgain(const db::ConnectionRef& session, const ServerLock& lock) const;
  // The cause when lock cannot be taken again, empty when it was.
  std::string TakeAgain(ServerLock& lock);
  friend DatabaseLocks LockDatabases(const std::vector<korm::dal::RelationalDatabaseRef>& databases,
                                     const std::string& user, std::string_view command, const std::string& base);
  std::vector<DatabaseFileLock> databaseFiles_;
  std::vector<BaseDirectoryLock> files_;
  std::vector<ServerLock> servers_;
  std::string user_;
  std::string lost_;
  // The lost-lock lines, looked up in the run's language on the main thread.
  std::string lostTakenText_;
  std::string lostFailedText_;
  std::string lostCaseText_;
  std::string lostCaseMeanwhileText_;
  std::string lostMeanwhileText_;
  std::string lostServerText_;
};

// The lock file of a SQLite database file beside its resolved path.
std::string DatabaseLockFile(const std::string& file);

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
