#include "host/database_lock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <climits>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

#include "bll/enums.h"
#include "dal/dialects/my_sql_database.h"
#include "dal/dialects/sqlite_database.h"
#include "dal/sql_literal.h"
#include "engine/runtime/adapter_state.h"
#include "host/host_texts.h"
#include "host/interrupt_watch.h"
#include "platform/com/error.h"
#include "platform/com/variant.h"
#include "platform/db/connection_string.h"
#include "platform/db/recordset.h"
#include "platform/db/server_wait.h"
#include "platform/process/process_identity.h"

namespace brivo::host {
namespace fs = std::filesystem;
namespace {

// An idle lock session outlives the run's keepalive a few times over, and
// no more: a session whose client vanished without a word (a proxy that
// reset only its side) is ended by the server itself soon after.
const std::string kKeepSessionOpen =
    "SET SESSION wait_timeout = " + std::to_string(kLockSessionIdle.count());

// How long the server may take to free the lock of a session it was told
// to end.
constexpr auto kEndedSessionFrees = std::chrono::seconds(5);
constexpr auto kEndedSessionPoll = std::chrono::milliseconds(10);

// One row per lock: how many times a host took it, and the server session
// of its last taker with the time it took it (the age of a holder's
// connection; the server shows only how long it has been in its state),
// its machine's name (to name it), and what proves whether that holder is
// still alive: the boot of its machine, the process ID space it counts in
// and its process with the time that process started. A host name, or the
// initial process space (named alike on every machine), can stand for
// another machine.
constexpr char kLockTakersTable[] =
    "CREATE TABLE IF NOT EXISTS HostLock (Name VARCHAR(64) NOT NULL PRIMARY KEY, Generation BIGINT NOT NULL, "
    "Session BIGINT NULL, Since DATETIME NULL, Machine VARCHAR(255) NULL, Process BIGINT NULL, "
    "ProcessSpace VARCHAR(64) NULL, Boot VARCHAR(100) NULL, ProcessStart BIGINT NULL) DEFAULT CHARSET=utf8mb4";
// The table as hosts before the newest columns made it.
constexpr char kLockTakerColumnsKnown[] =
    "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'HostLock' "
    "AND COLUMN_NAME = 'ProcessStart'";
constexpr char kLockTakerColumns[] =
    "ALTER TABLE HostLock ADD COLUMN IF NOT EXISTS Session BIGINT NULL, ADD COLUMN IF NOT EXISTS Since DATETIME NULL, "
    "ADD COLUMN IF NOT EXISTS Machine VARCHAR(255) NULL, ADD COLUMN IF NOT EXISTS Process BIGINT NULL, "
    "ADD COLUMN IF NOT EXISTS ProcessSpace VARCHAR(64) NULL, ADD COLUMN IF NOT EXISTS Boot VARCHAR(100) NULL, "
    "ADD COLUMN IF NOT EXISTS ProcessStart BIGINT NULL";
// Whether a row's Since falls within the server's present life: a row from
// before its last start may name a session number given again since.
constexpr char kOfThisServerLife[] =
    "TIMESTAMPDIFF(SECOND, Since, NOW()) <= (SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE "
    "VARIABLE_NAME = 'UPTIME')";

std::string ConnectionStringOf(korm::dal::CRelationalDatabase& database) {
  if (!database.ConnStr().empty()) return database.ConnStr();
  if (auto* mysql = dynamic_cast<korm::dal::CMySqlDatabase*>(&database)) return mysql->BuildConnectionString();
  if (auto* sqlite = dynamic_cast<korm::dal::CSqliteDatabase*>(&database)) return sqlite->BuildConnectionString();
  return {};
}

// This machine's name; empty when the system gives none.
std::string MachineName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

// This process's own start, to tell it from an earlier process that had
// its number.
std::optional<long long> OwnStart() {
  static const std::optional<long long> start = proc::ProcessStart(getpid());
  return start;
}

std::string HostName() {
  const std::string name = MachineName();
  return name.empty() ? HostText("Host_UnknownHostName") : name;
}

// The lock sessions the DatabaseLocks of this process hold now, by server,
// lock and connection: a session recorded for this process that is none
// of them is a dead one (its client side reset, its run ended).
std::mutex g_liveMutex;
std::set<std::string>& LiveSessions() {
  static std::set<std::string> sessions;
  return sessions;
}
std::string LiveKey(const std::string& where, const std::string& lockName, const std::string& session) {
  return where + '\n' + lockName + '\n' + session;
}
void NoteLive(const std::string& key, bool live) {
  const std::lock_guard lock(g_liveMutex);
  if (live) {
    LiveSessions().insert(key);
  } else {
    LiveSessions().erase(key);
  }
}
bool IsLive(const std::string& key) {
  const std::lock_guard lock(g_liveMutex);
  return LiveSessions().count(key) != 0;
}

// A server connection number as the server gives it, checked before it is
// written into a statement; empty for anything else.
std::string SessionNumber(const std::string& text) {
  if (text.empty() || text.size() > 20 || !std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      }))
    return {};
  return text;
}

std::string Holder(const std::string& user, std::string_view command, const std::string& base) {
  return HolderRecord("Host_HolderProcessOn", {std::to_string(getpid()), HostName(), std::string(command), base, user});
}

// A field of the current row, empty for NULL.
std::string FieldText(db::Recordset& rs, int32_t index) {
  const com::Variant& value = rs.Fields().Item(index).Value();
  return value.IsNull() ? std::string() : value.ToString();
}

// The first field of the first row, empty for none or NULL.
std::string FirstValue(const db::ConnectionRef& conn, const std::string& sql) {
  db::Recordset rs;
  rs.Open(sql, conn);
  return rs.Eof() ? std::string() : FieldText(rs, 0);
}

// Who holds the lock, as far as the server shows it to this account.
std::string ServerHolder(const db::ConnectionRef& conn, const std::string& lockName) {
  const std::string id = FirstValue(conn, "SELECT IS_USED_LOCK(" + korm::dal::QuoteSqlText(lockName) + ")");
  if (id.empty()) return HostText("Host_HostJustEnded");
  std::string text = HostText("Host_ServerConnection", {id});
  const std::string session = std::to_string(std::stoll(id));
  const std::string from = FirstValue(conn, "SELECT HOST FROM information_schema.PROCESSLIST WHERE ID = " + session);
  if (from.empty()) return text;
  // The session's own record of when its run took its lock, on which
  // machine and in which process: the latest row of that session number
  // written in the server's present life (an older one named a session
  // that ended with the server, whose number is given again).
  std::string age, machine, process, space, boot;
  try {
    db::Recordset rs;
    rs.Open(std::string("SELECT TIMESTAMPDIFF(SECOND, Since, NOW()), Machine, Process, ProcessSpace, Boot FROM "
                        "HostLock WHERE Session = ") +
                session + " AND " + kOfThisServerLife + " ORDER BY Since DESC LIMIT 1",
            conn);
    if (!rs.Eof()) {
      age = FieldText(rs, 0);
      machine = FieldText(rs, 1);
      process = FieldText(rs, 2);
      space = FieldText(rs, 3);
      boot = FieldText(rs, 4);
    }
  } catch (const com::ComError&) {  // a database whose hosts record no start
  }
  text += age.empty() ? HostText("Host_ServerConnectionFromOnly", {from})
                      : HostText("Host_ServerConnectionFrom", {from, age});
  if (machine.empty() || process.empty()) return text;
  // On this machine in another process ID space, the number is not one
  // this machine's tools show.
  const bool elsewhere = !boot.empty() && boot == proc::ThisBoot() && !space.empty() && space != proc::ThisProcessSpace();
  text += HostText(elsewhere ? "Host_ServerConnectionProcessElsewhere" : "Host_ServerConnectionProcess",
                   {process, machine});
  return text;
}

// A character set or collation name as the server gives it, checked before
// it is written into a statement.
std::string ServerName(const std::string& name) {
  const auto plain = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  if (name.empty() || name.size() > 64 || !std::all_of(name.begin(), name.end(), plain))
    throw std::runtime_error(HostText("Host_UnexpectedCollation", {name}));
  return name;
}

// Seconds as the database's time-out text gives them; nothing for text
// that is no number.
std::optional<int32_t> TimeoutSeconds(const std::string& text) {
  double seconds = 0;
  if (text.empty() || !com::ParseNumber(text, seconds) || seconds < 0 || seconds > 2147483647.0) return std::nullopt;
  return static_cast<int32_t>(seconds);
}

// The lock's statements are cheap: its session waits for an answer no
// longer than the default command time-out, and where the database's waits
// without limit, no longer than a connect may take, so that its check finds
// a server that froze within the run's bound.
constexpr int32_t kLockCommandSeconds = 30;
std::optional<int32_t> LockCommandTimeout(const std::optional<int32_t>& connectionTimeout,
                                          const std::optional<int32_t>& commandTimeout) {
  if (commandTimeout && *commandTimeout == 0 && connectionTimeout && *connectionTimeout > 0)
    return std::min(*connectionTimeout, kLockCommandSeconds);
  if (!commandTimeout || *commandTimeout == 0) return kLockCommandSeconds;
  return std::min(*commandTimeout, kLockCommandSeconds);
}

// With the database's own time-outs, as its other sessions have them.
db::ConnectionRef OpenSession(const std::string& connStr, const std::optional<int32_t>& connectionTimeout,
                              const std::optional<int32_t>& commandTimeout) {
  auto conn = std::make_shared<db::Connection>();
  if (connectionTimeout) conn->SetConnectionTimeout(*connectionTimeout);
  if (commandTimeout) conn->SetCommandTimeout(*commandTimeout);
  conn->Open(connStr);
  conn->Execute(kKeepSessionOpen);
  return conn;
}

// The database a connection string names, and the words that name it with
// its server.
struct ServerPlace {
  std::string database;
  std::string where;
};
ServerPlace PlaceOf(const std::string& connStr) {
  const db::ConnectionString parts = db::ConnectionString::Parse(connStr);
  ServerPlace place;
  place.database = parts.Has("Database") ? parts.Get("Database") : parts.Get("Initial Catalog");
  const std::string port = parts.Get("Port");
  place.where = HostText("Host_TheDatabaseOn", {place.database, parts.Get("Server") + (port.empty() ? "" : ":" + port)});
  return place;
}

// "1" when taken, "0" when another session holds it.
std::string TakeLock(const db::ConnectionRef& conn, const std::string& lockName) {
  return FirstValue(conn, "SELECT GET_LOCK(" + korm::dal::QuoteSqlText(lockName) + ", 0)");
}

// A case's lock name, as an expression of the server: a hash of database
// and case ID.
std::string CaseLockExpression(const std::string& databaseName, const std::string& id) {
  return "CONCAT('brivo-case:', LEFT(SHA2(CONCAT(" + korm::dal::QuoteSqlText(databaseName) + ", '\\n', UPPER(" +
         korm::dal::QuoteSqlText(id) + ")), 256), 40))";
}

// The count of the lock's takers, empty before the first.
std::string Generation(const db::ConnectionRef& conn, const std::string& lockName) {
  return FirstValue(conn, "SELECT Generation FROM HostLock WHERE Name = " + korm::dal::QuoteSqlText(lockName));
}

// The columns that record the session, this machine, its boot and this
// process as a lock's holder, assigned as an UPDATE's SET list.
std::string HolderAssignments() {
  const auto textOrNull = [](const std::string& text) {
    return text.empty() ? std::string("NULL") : korm::dal::QuoteSqlText(text);
  };
  const std::optional<long long> start = OwnStart();
  return "Session = CONNECTION_ID(), Since = NOW(), Machine = " + textOrNull(MachineName()) +
         ", Process = " + std::to_string(getpid()) + ", ProcessSpace = " + textOrNull(proc::ThisProcessSpace()) +
         ", Boot = " + textOrNull(proc::ThisBoot()) +
         ", ProcessStart = " + (start ? std::to_string(*start) : std::string("NULL"));
}

// Counts this run as the lock's next taker; the caller holds the lock.
// Returns the count.
std::string CountTaker(const db::ConnectionRef& conn, const std::string& lockName) {
  conn->Execute(kLockTakersTable);
  if (FirstValue(conn, kLockTakerColumnsKnown) == "0") conn->Execute(kLockTakerColumns);
  const std::string holder = HolderAssignments();
  conn->Execute("INSERT INTO HostLock SET Name = " + korm::dal::QuoteSqlText(lockName) + ", Generation = 1, " + holder +
                " ON DUPLICATE KEY UPDATE Generation = Generation + 1, " + holder);
  return Generation(conn, lockName);
}

// A whole number as the database gives it; nothing for anything else.
std::optional<long long> WholeNumber(const std::string& text) {
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Whether the session holding lockName is one that no run works on any
// more: the lock's recorded holder of this server's life, in this boot of
// this machine and in its process ID space, in a process of that number
// and start time that is gone, or in this very process the session this
// run recorded as its own before (ownBefore) or one none of its locks
// holds now. Anything less is never taken for dead: machines of one name
// (cloned, "localhost") write the same name and the same initial process
// space, and after a server restart another host's session may bear the
// number ownBefore had.
bool HolderIsDead(const db::ConnectionRef& conn, const std::string& where, const std::string& lockName,
                  const std::string& holder, const std::string& ownBefore) {
  if (holder.empty()) return false;
  std::string session, process, space, boot, start, ofThisLife;
  try {
    db::Recordset rs;
    rs.Open(std::string("SELECT Session, Process, ProcessSpace, Boot, ProcessStart, ") + kOfThisServerLife +
                " FROM HostLock WHERE Name = " + korm::dal::QuoteSqlText(lockName),
            conn);
    if (rs.Eof()) return false;
    session = FieldText(rs, 0);
    process = FieldText(rs, 1);
    space = FieldText(rs, 2);
    boot = FieldText(rs, 3);
    start = FieldText(rs, 4);
    ofThisLife = FieldText(rs, 5);
  } catch (const com::ComError&) {  // no record of holders: nothing to prove
    return false;
  }
  const std::string thisBoot = proc::ThisBoot();
  const std::string thisSpace = proc::ThisProcessSpace();
  if (session != holder || ofThisLife != "1" || boot.empty() || boot != thisBoot || space.empty() ||
      space != thisSpace)
    return false;
  const std::optional<long long> pid = WholeNumber(process);
  const std::optional<long long> started = WholeNumber(start);
  if (!pid || !started || *pid <= 0 || *pid > INT_MAX) return false;
  if (*pid == getpid() && started == OwnStart())
    return holder == ownBefore || !IsLive(LiveKey(where, lockName, holder));
  return proc::ProcessGone(static_cast<pid_t>(*pid), *started);
}

// Ends the lock's holder when it is dead (HolderIsDead) and takes the lock
// on conn once the server freed it: "1" when taken, else what TakeLock
// said last.
std::string TakeFromDeadHolder(const db::ConnectionRef& conn, const std::string& where, const std::string& lockName,
                               const std::string& ownBefore) {
  const std::string holder =
      SessionNumber(FirstValue(conn, "SELECT IS_USED_LOCK(" + korm::dal::QuoteSqlText(lockName) + ")"));
  if (holder.empty()) return TakeLock(conn, lockName);  // freed meanwhile
  if (!HolderIsDead(conn, where, lockName, holder, ownBefore)) return "0";
  try {
    // The account may end its own sessions.
    conn->Execute("KILL CONNECTION " + holder);
  } catch (const com::ComError&) {  // ended meanwhile, or another account's
  }
  const auto until = std::chrono::steady_clock::now() + kEndedSessionFrees;
  for (;;) {
    const std::string got = TakeLock(conn, lockName);
    if (got == "1" || std::chrono::steady_clock::now() >= until) return got;
    std::this_thread::sleep_for(kEndedSessionPoll);
  }
}

std::string Refusal(const std::string& user, const std::string& where, const std::string& holder) {
  return HostText("Host_AnotherUserBrivoWorking", {user, where, holder});
}

}  // namespace

DatabaseLocks::~DatabaseLocks() {
  for (const ServerLock& lock : servers_) {
    NoteLive(LiveKey(lock.where, lock.name, lock.sessionId), false);
    try {
      if (lock.session) lock.session->Close();
    } catch (const com::ComError&) {  // the server frees the lock with the session anyway
    }
  }
}

std::string DatabaseLocks::Check() {
  if (!lost_.empty()) return lost_;
  for (ServerLock& lock : servers_) {
    const std::string quoted = korm::dal::QuoteSqlText(lock.name);
    try {
      if (FirstValue(lock.session, "SELECT IS_USED_LOCK(" + quoted + ") = CONNECTION_ID()") == "1") continue;
    } catch (const com::ComError&) {  // the session ended: taken again below where the lock is free
    }
    lost_ = TakeAgain(lock);
    if (!lost_.empty()) return lost_;
  }
  return {};
}

std::string DatabaseLocks::TakeAgain(ServerLock& lock) {
  db::ConnectionRef session;
  db::ServerWait wait;
  for (;;) {
    try {
      wait.Try([&] { session = OpenSession(lock.connStr, lock.connectionTimeout, lock.commandTimeout); });
      break;
    } catch (const com::ComError& e) {
      // A stop asked for does not wait: its pause is left out either way.
      if (InterruptWatch::Signalled() || !wait.Again()) {
        return FillText(lostServerText_, {lock.where, std::to_string(wait.Waited().count()), e.Description()});
      }
    }
  }
  std::string sessionId;
  try {
    // The lock may still be held by this run's old session, whose client
    // side alone ended (a proxy that reset it): that one is ended, never
    // taken for another host.
    if (TakeLock(session, lock.name) != "1" && TakeFromDeadHolder(session, lock.where, lock.name, lock.sessionId) != "1")
      return FillText(lostTakenText_, {lock.where, user_, ServerHolder(session, lock.name)});
    // A free lock does not tell that no other host worked meanwhile; the
    // count of its takers does. Closing the session lets the lock go.
    if (Generation(session, lock.name) != lock.generation) {
      try {
        session->Close();
      } catch (const com::ComError&) {  // the server frees the lock with the session anyway
      }
      return FillText(lostMeanwhileText_, {lock.where, user_});
    }
    // The run's cases went with the old session: another host may hold one now.
    if (const std::string caseHolder = TakeCasesAgain(session, lock); !caseHolder.empty()) {
      try {
        session->Close();
      } catch (const com::ComError&) {
      }
      return FillText(lostCaseText_, {lock.where, caseHolder});
    }
    // The lock's holder is this session now, connected since now.
    session->Execute("UPDATE HostLock SET " + HolderAssignments() + " WHERE Name = " +
                     korm::dal::QuoteSqlText(lock.name));
    sessionId = SessionNumber(FirstValue(session, "SELECT CONNECTION_ID()"));
  } catch (const com::ComError& e) {
    return FillText(lostFailedText_, {lock.where, e.Description()});
  }
  try {
    lock.session->Close();
  } catch (const com::ComError&) {
  }
  lock.session = std::move(session);
  NoteLive(LiveKey(lock.where, lock.name, lock.sessionId), false);
  lock.sessionId = std::move(sessionId);
  NoteLive(LiveKey(lock.where, lock.name, lock.sessionId), true);
  return {};
}

std::string DatabaseLocks::HoldCase(const std::string& id, const std::string& owner) {
  for (ServerLock& lock : servers_) {
    try {
      // Named and taken in one exchange: a run may hold thousands.
      db::Recordset rs;
      rs.Open("SELECT k.name, GET_LOCK(k.name, 0) FROM (SELECT " + CaseLockExpression(lock.database, id) +
                  " AS name) AS k",
              lock.session);
      const std::string name = rs.Fields().Item(0).Value().ToString();
      const com::Variant& got = rs.Fields().Item(1).Value();
      if (!got.IsNull() && got.ToString() == "1") {
        lock.cases.push_back(name);
        continue;
      }
      const std::string holder = ServerHolder(lock.session, name);
      const std::string session =
          FirstValue(lock.session, "SELECT IS_USED_LOCK(" + korm::dal::QuoteSqlText(name) + ")");
      const std::string ownerLock = owner.empty() ? std::string() : ServerLockName(lock.session, lock.database, owner);
      const bool ownersRun =
          !session.empty() && !ownerLock.empty() &&
          FirstValue(lock.session, "SELECT IS_USED_LOCK(" + korm::dal::QuoteSqlText(ownerLock) + ")") == session;
      return ownersRun ? HostText("Host_CaseHeldByUser", {id, owner, lock.where, holder})
                       : HostText("Host_CaseHeld", {id, lock.where, holder});
    } catch (const com::ComError& e) {
      throw std::runtime_error(HostText("Host_CannotAskServer", {lock.where, e.Description()}));
    }
  }
  return {};
}

std::string DatabaseLocks::TakeCasesAgain(const db::ConnectionRef& session, const ServerLock& lock) {
  for (const std::string& name : lock.cases) {
    if (TakeLock(session, name) != "1") return ServerHolder(session, name);
  }
  return {};
}

std::string DatabaseLockFile(const std::string& file) {
  std::error_code ec;
  fs::path resolved = fs::canonical(file, ec);
  if (ec) resolved = fs::absolute(file).lexically_normal();
  return resolved.string() + ".lock";
}

std::string ServerLockName(const db::ConnectionRef& conn, const std::string& databaseName, const std::string& user) {
  // Names compare as CaseInfo.CreatedBy does; a database without that
  // table yet compares as its default.
  db::Recordset rs;
  rs.Open("SELECT CHARACTER_SET_NAME, COLLATION_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
          "AND TABLE_NAME = 'CaseInfo' AND COLUMN_NAME = 'CreatedBy'",
          conn);
  std::string charset, collation;
  if (!rs.Eof() && !rs.Fields().Item(1).Value().IsNull()) {
    charset = rs.Fields().Item(0).Value().ToString();
    collation = rs.Fields().Item(1).Value().ToString();
  } else {
    db::Recordset schema;
    schema.Open("SELECT DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME FROM information_schema.SCHEMATA "
                "WHERE SCHEMA_NAME = DATABASE()",
                conn);
    if (schema.Eof()) throw std::runtime_error(HostText("Host_ServerDoesNotShowDatabase", {databaseName}));
    charset = schema.Fields().Item(0).Value().ToString();
    collation = schema.Fields().Item(1).Value().ToString();
  }
  const std::string as = " USING " + ServerName(charset) + ") COLLATE " + ServerName(collation);
  const auto value = [&](const std::string& text) { return "CONVERT(" + korm::dal::QuoteSqlText(text) + as; };
  // A PAD SPACE collation compares without the trailing characters it pads
  // with (U+0020, under UCA also U+00A0, U+2002, U+3000 ...), which its sort
  // key keeps: the server says which of the name's last characters compare
  // away.
  std::string name = user;
  while (!name.empty()) {
    std::size_t last = name.size() - 1;
    while (last > 0 && (static_cast<unsigned char>(name[last]) & 0xC0) == 0x80) --last;
    const std::string shorter = name.substr(0, last);
    if (FirstValue(conn, "SELECT " + value(name) + " = " + value(shorter)) != "1") break;
    name = shorter;
  }
  const std::string key = value(name);
  // Lock names are short and server-wide: a hash of database and sort key.
  return "brivo:" + FirstValue(conn, "SELECT LEFT(SHA2(CONCAT(" + korm::dal::QuoteSqlText(databaseName) +
                                         ", '\\n', HEX(WEIGHT_STRING(" + key + "))), 256), 40)");
}

DatabaseLocks LockDatabases(const std::vector<korm::dal::RelationalDatabaseRef>& databases, const std::string& user,
                            std::string_view command, const std::string& base) {
  DatabaseLocks locks;
  locks.user_ = user;
  locks.lostTakenText_ = HostText("Host_LockLostTaken");
  locks.lostFailedText_ = HostText("Host_LockLostFailed");
  locks.lostCaseText_ = HostText("Host_LockLostCase");
  locks.lostMeanwhileText_ = HostText("Host_LockHeldMeanwhile");
  locks.lostServerText_ = HostText("Host_ServerLost");
  std::vector<const korm::dal::CRelationalDatabase*> seen;
  std::vector<std::string> files;
  std::vector<std::pair<dev_t, ino_t>> inodes;
  for (const korm::dal::RelationalDatabaseRef& database : databases) {
    if (!database || std::find(seen.begin(), seen.end(), database.get()) != seen.end()) continue;
    seen.push_back(database.get());
    if (dynamic_cast<korm::dal::CSqliteDatabase*>(database.get())) {
      const std::string file = db::ConnectionString::Parse(ConnectionStringOf(*database)).Get("Data Source");
      if (file.empty() || file == ":memory:" || file.starts_with("file:")) continue;
      const std::string byPath = DatabaseLockFile(file);
      if (std::find(files.begin(), files.end(), byPath) != files.end()) continue;
      files.push_back(byPath);
      const std::string resolved = byPath.substr(0, byPath.size() - 5);
      // The file itself first (once, however many of its paths the run
      // names): its holder through the same path has the lock file too,
      // and its text names it.
      struct stat st{};
      const bool there = ::stat(resolved.c_str(), &st) == 0;
      const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
      if (!there || std::find(inodes.begin(), inodes.end(), id) == inodes.end()) {
        if (there) inodes.push_back(id);
        locks.databaseFiles_.push_back(LockDatabaseFile(resolved, byPath));
      }
      locks.files_.push_back(LockFile(byPath, HostText("Host_TheDatabaseFileNamed", {resolved}), Holder(user, command, base)));
    } else if (dynamic_cast<korm::dal::CMySqlDatabase*>(database.get())) {
      DatabaseLocks::ServerLock lock;
      lock.connStr = ConnectionStringOf(*database);
      ServerPlace place = PlaceOf(lock.connStr);
      lock.database = std::move(place.database);
      lock.where = std::move(place.where);
      lock.connectionTimeout = TimeoutSeconds(database->ConnectionTimeout());
      lock.commandTimeout = LockCommandTimeout(lock.connectionTimeout, TimeoutSeconds(database->CommandTimeout()));
      try {
        lock.session = OpenSession(lock.connStr, lock.connectionTimeout, lock.commandTimeout);
        lock.name = ServerLockName(lock.session, lock.database, user);
        std::string got = TakeLock(lock.session, lock.name);
        // A holder recorded on this machine whose process is gone (or a
        // session of this process none of its runs holds) left the lock
        // behind: it is ended and the lock taken.
        if (got == "0") got = TakeFromDeadHolder(lock.session, lock.where, lock.name, {});
        if (got == "0") throw std::runtime_error(Refusal(user, lock.where, ServerHolder(lock.session, lock.name)));
        if (got != "1") throw std::runtime_error(HostText("Host_ServerGaveNoLock", {lock.where}));
        lock.generation = CountTaker(lock.session, lock.name);
        lock.sessionId = SessionNumber(FirstValue(lock.session, "SELECT CONNECTION_ID()"));
      } catch (const com::ComError& e) {
        throw std::runtime_error(HostText("Host_CannotHoldForRun", {lock.where, e.Description()}));
      }
      NoteLive(LiveKey(lock.where, lock.name, lock.sessionId), true);
      locks.servers_.push_back(std::move(lock));
    }
  }
  return locks;
}

DatabaseLocks LockEngineDatabases(const std::string& user, std::string_view command, const std::string& base) {
  const AdapterState& state = ThreadAdapterState();
  std::vector<korm::dal::RelationalDatabaseRef> databases;
  for (const korm::dal::DBHelperPtr& helper : {state.g_DefaultDBHelper, state.g_CaseInfoDBHelper}) {
    if (helper) databases.push_back(helper->Database());
  }
  return LockDatabases(databases, user, command, base);
}

db::ConnectionRef OpenCheckSession(korm::dal::CRelationalDatabase& database) {
  if (!dynamic_cast<korm::dal::CMySqlDatabase*>(&database)) return nullptr;
  const std::optional<int32_t> connectionTimeout = TimeoutSeconds(database.ConnectionTimeout());
  const std::optional<int32_t> commandTimeout =
      LockCommandTimeout(connectionTimeout, TimeoutSeconds(database.CommandTimeout()));
  auto conn = std::make_shared<db::Connection>();
  if (connectionTimeout) conn->SetConnectionTimeout(*connectionTimeout);
  if (commandTimeout) conn->SetCommandTimeout(*commandTimeout);
  // A look taken at every case's turn is no login each time.
  conn->SetKeepServerSession(true);
  conn->Open(ConnectionStringOf(database));
  return conn;
}

ServerKeyLocks HoldServerKeys(korm::dal::CRelationalDatabase& database, const std::vector<std::string>& keys,
                              int seconds) {
  ServerKeyLocks locks;
  if (!dynamic_cast<korm::dal::CMySqlDatabase*>(&database)) return locks;
  const std::string connStr = ConnectionStringOf(database);
  ServerPlace place = PlaceOf(connStr);
  const std::string& name = place.database;
  locks.where = std::move(place.where);
  // The database's own time-outs, the statement's long enough for the wait.
  std::optional<int32_t> commandTimeout = TimeoutSeconds(database.CommandTimeout());
  if (commandTimeout && *commandTimeout > 0) commandTimeout = std::max(*commandTimeout, seconds + 1);
  locks.session = OpenSession(connStr, TimeoutSeconds(database.ConnectionTimeout()), commandTimeout);
  for (const std::string& key : keys) {
    // Named as the case locks are (a key is never a case ID).
    const std::string lockName = CaseLockExpression(name, key);
    if (FirstValue(locks.session, "SELECT GET_LOCK(" + lockName + ", " + std::to_string(seconds) + ")") != "1") {
      locks.busy = key;
      break;
    }
  }
  return locks;
}

std::string DatabaseLocks::HoldCases(const std::vector<CaseToHold>& cases) {
  // Cases whose locks one statement takes: a selection of thousands is a
  // few round trips.
  constexpr std::size_t kCasesPerHold = 200;
  std::vector<bool> refused(cases.size(), false);
  for (ServerLock& lock : servers_) {
    for (std::size_t from = 0; from < cases.size(); from += kCasesPerHold) {
      const std::size_t to = std::min(cases.size(), from + kCasesPerHold);
      std::string names;
      for (std::size_t i = from; i < to; ++i) {
        names += (names.empty() ? "SELECT " : " UNION ALL SELECT ") + std::to_string(i) + " AS n, " +
                 CaseLockExpression(lock.database, cases[i].id) + " AS name";
      }
      try {
        db::Recordset rs;
        rs.Open("SELECT k.n, k.name, GET_LOCK(k.name, 0) FROM (" + names + ") AS k", lock.session);
        for (; !rs.Eof(); rs.MoveNext()) {
          const std::size_t n = static_cast<std::size_t>(std::stoull(rs.Fields().Item(0).Value().ToString()));
          const com::Variant& got = rs.Fields().Item(2).Value();
          if (!got.IsNull() && got.ToString() == "1") {
            lock.cases.push_back(rs.Fields().Item(1).Value().ToString());
          } else if (n < refused.size()) {
            refused[n] = true;
          }
        }
      } catch (const com::ComError& e) {
        throw std::runtime_error(HostText("Host_CannotAskServer", {lock.where, e.Description()}));
      }
    }
  }
  // A case held elsewhere is asked once more, which names its holder (or
  // takes it, freed meanwhile).
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (!refused[i]) continue;
    if (std::string refusal = HoldCase(cases[i].id, cases[i].owner); !refusal.empty()) return refusal;
  }
  return {};
}

std::optional<bool> UserLockFree(korm::dal::CRelationalDatabase& database, const std::string& user) {
  const db::ConnectionRef conn = OpenCheckSession(database);
  if (!conn) return std::nullopt;
  struct Closing {
    const db::ConnectionRef& conn;
    ~Closing() {
      try {
        conn->Close();
      } catch (const com::ComError&) {  // the server ends the session with it
      }
    }
  } closing{conn};
  const std::string name = ServerLockName(conn, PlaceOf(ConnectionStringOf(database)).database, user);
  const std::string free = FirstValue(conn, "SELECT IS_FREE_LOCK(" + korm::dal::QuoteSqlText(name) + ")");
  if (free.empty()) return std::nullopt;
  return free == "1";
}

}  // namespace brivo::host
