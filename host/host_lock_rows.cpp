#include "host/host_lock_rows.h"

#include <chrono>

#include "dal/sql_literal.h"
#include "engine/runtime/held_rows.h"
#include "host/host_texts.h"
#include "host/lock_holder.h"
#include "host/lock_session.h"
#include "host/server_lock.h"
#include "platform/com/error.h"
#include "platform/db/errors.h"
#include "platform/db/server_wait.h"

namespace brivo::host::lock_detail {
namespace {

// One row per lock: how many times a host took it, and the server session
// of its last taker with the time it took it (the age of a holder's
// connection; the server shows only how long it has been in its state),
// its machine's name (to name it), and what proves whether that holder is
// still alive: the boot of its machine, the process ID space it counts in
// and its process with the time that process started. A host name, or the
// initial process space (named alike on every machine), can stand for
// another machine. Alive is when the holder last found its lock held: a
// row alive before the server's last start names a run whose locks the
// restart freed, which may take them back.
constexpr char kLockTakersTable[] =
    "CREATE TABLE IF NOT EXISTS HostLock (Name VARCHAR(64) NOT NULL PRIMARY KEY, Generation BIGINT NOT NULL, "
    "Session BIGINT NULL, Since DATETIME NULL, Machine VARCHAR(255) NULL, Process BIGINT NULL, "
    "ProcessSpace VARCHAR(64) NULL, Boot VARCHAR(100) NULL, ProcessStart BIGINT NULL, Alive DATETIME NULL) "
    "DEFAULT CHARSET=utf8mb4";
// The table as hosts before the newest columns made it.
constexpr char kLockTakerColumnsKnown[] =
    "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'HostLock' "
    "AND COLUMN_NAME = 'Alive'";
constexpr char kLockTakerColumns[] =
    "ALTER TABLE HostLock ADD COLUMN IF NOT EXISTS Session BIGINT NULL, ADD COLUMN IF NOT EXISTS Since DATETIME NULL, "
    "ADD COLUMN IF NOT EXISTS Machine VARCHAR(255) NULL, ADD COLUMN IF NOT EXISTS Process BIGINT NULL, "
    "ADD COLUMN IF NOT EXISTS ProcessSpace VARCHAR(64) NULL, ADD COLUMN IF NOT EXISTS Boot VARCHAR(100) NULL, "
    "ADD COLUMN IF NOT EXISTS ProcessStart BIGINT NULL, ADD COLUMN IF NOT EXISTS Alive DATETIME NULL";

// A run whose lock session a server restart ended keeps its locks until it
// has taken them back: it checks them at least every kLockKeepAlive, then
// waits for its server at most the run's bound, on statements that answer
// within the lock's command time-out.
constexpr auto kRestartedHolderKeeps =
    kLockKeepAlive + std::chrono::duration_cast<std::chrono::seconds>(db::ServerWait::kBound) +
    std::chrono::seconds(kLockCommandSeconds);

// A table lock or the global read lock another session holds (a backup's
// FLUSH TABLES WITH READ LOCK) is waited for the short wait a held row
// has, then named in words: it is no server that stopped answering. Row
// waits keep the server's own bound: the caller holds the lock the row is
// for. A server that refuses the bound (MySQL) takes the statement as it is.
void ExecuteTableWaitBounded(const db::ConnectionRef& conn, const std::string& sql) {
  const uint64_t awayBefore = db::ServerAwayFailures();
  try {
    conn->Execute("SET STATEMENT lock_wait_timeout=" + std::to_string(HeldRowWaitSeconds()) + " FOR " + sql);
  } catch (const com::ComError& e) {
    if (e.Number() == db::kErrLockWait)
      com::Raise(db::kErrLockWait, "HostLock", HostText("Host_DatabaseTablesHeld"));
    if (db::ServerAwayFailures() != awayBefore) throw;
    conn->Execute(sql);
  }
}

}  // namespace

std::string Generation(const db::ConnectionRef& conn, const std::string& lockName) {
  return FirstValue(conn, "SELECT Generation FROM HostLock WHERE Name = " + korm::dal::QuoteSqlText(lockName));
}

std::string CountTaker(const db::ConnectionRef& conn, const std::string& lockName) {
  ExecuteTableWaitBounded(conn, kLockTakersTable);
  if (FirstValue(conn, kLockTakerColumnsKnown) == "0") ExecuteTableWaitBounded(conn, kLockTakerColumns);
  const std::string holder = HolderAssignments();
  ExecuteTableWaitBounded(conn, "INSERT INTO HostLock SET Name = " + korm::dal::QuoteSqlText(lockName) +
                                    ", Generation = 1, " + holder +
                                    " ON DUPLICATE KEY UPDATE Generation = Generation + 1, " + holder);
  return Generation(conn, lockName);
}

std::string RestartedHolder(const db::ConnectionRef& conn, const std::string& where, const std::string& lockName) {
  // None also when there is no record yet of holders, or of when they were alive.
  const std::optional<RecordedHolder> recorded =
      ReadHolder(conn, "Name = " + korm::dal::QuoteSqlText(lockName) +
                           " AND TIMESTAMPDIFF(SECOND, Alive, NOW()) >= (SELECT VARIABLE_VALUE FROM "
                           "information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = 'UPTIME') AND "
                           "TIMESTAMPDIFF(SECOND, Alive, NOW()) < " + std::to_string(kRestartedHolderKeeps.count()));
  if (!recorded || RecordedProcessGone(*recorded, [&] { return !AnyLive(where, lockName); })) return {};
  return HostText("Host_ServerConnectionRestarted", {recorded->session}) + HolderProcess(*recorded);
}

}  // namespace brivo::host::lock_detail
