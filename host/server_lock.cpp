#include "host/server_lock.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>

#include "dal/sql_literal.h"
#include "host/database_lock.h"
#include "host/host_lock_rows.h"
#include "host/host_texts.h"
#include "host/interrupt_watch.h"
#include "host/lock_holder.h"
#include "host/lock_session.h"
#include "platform/com/error.h"
#include "platform/db/errors.h"
#include "platform/db/recordset.h"
#include "platform/db/server_wait.h"

namespace brivo::host {
using namespace lock_detail;
namespace {

// A character set or collation name as the server gives it, checked before
// it is written into a statement.
std::string ServerName(const std::string& name) {
  const auto plain = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  if (name.empty() || name.size() > 64 || !std::all_of(name.begin(), name.end(), plain))
    throw std::runtime_error(HostText("Host_UnexpectedCollation", {name}));
  return name;
}

// Marks the run alive on its lock's row where its session holds the lock.
// A write of the run that waits for a case row another session holds reads
// that row (its condition) and keeps it from being written meanwhile: the
// mark does not wait behind it (alive stays 0, and the lock is proved held
// by the session alone); nor behind a table lock or the global read lock
// of another session. A server that refuses the bound (MySQL) takes the
// statement as it is.
void MarkAlive(const db::ConnectionRef& session, const std::string& quoted, int32_t& alive) {
  const std::string sql = "UPDATE HostLock SET Alive = " + std::string(kAliveNow) + " WHERE Name = " + quoted +
                          " AND IS_USED_LOCK(Name) = CONNECTION_ID()";
  const uint64_t awayBefore = db::ServerAwayFailures();
  try {
    session->Execute("SET STATEMENT innodb_lock_wait_timeout=0, lock_wait_timeout=0 FOR " + sql, &alive);
  } catch (const com::ComError& e) {
    alive = 0;
    if (e.Number() == db::kErrLockWait) return;
    if (db::ServerAwayFailures() != awayBefore) throw;
    session->Execute(sql, &alive);
  }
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
      // Held, and the run alive, said in one exchange; a row another hand
      // removed leaves the lock's own word.
      int32_t alive = 0;
      MarkAlive(lock.session, quoted, alive);
      if (alive == 1) continue;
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
      // A stop asked for does not wait: its one try (a session the server
      // ended is opened anew once) found no server, and its pause is left
      // out.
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
    // The run's cases went with the old session: another host may hold one
    // now, or have held one meanwhile.
    if (std::string caseLost = TakeCasesAgain(session, lock); !caseLost.empty()) {
      try {
        session->Close();
      } catch (const com::ComError&) {
      }
      return caseLost;
    }
    // The lock's holder is this session now, connected since now; live
    // before the row names it.
    sessionId = SessionNumber(FirstValue(session, "SELECT CONNECTION_ID()"));
    NoteLive(LiveKey(lock.where, lock.name, sessionId), true);
    session->Execute("UPDATE HostLock SET " + HolderAssignments() + " WHERE Name = " +
                     korm::dal::QuoteSqlText(lock.name));
  } catch (const com::ComError& e) {
    if (!sessionId.empty()) NoteLive(LiveKey(lock.where, lock.name, sessionId), false);
    return FillText(lostFailedText_, {lock.where, e.Description()});
  }
  try {
    lock.session->Close();
  } catch (const com::ComError&) {
  }
  lock.session = std::move(session);
  NoteLive(LiveKey(lock.where, lock.name, lock.sessionId), false);
  lock.sessionId = std::move(sessionId);
  return {};
}

std::string DatabaseLocks::RestartedOwner(const ServerLock& lock, const std::string& owner) const {
  if (owner.empty() || owner == user_) return {};
  const std::string ownerLock = ServerLockName(lock.session, lock.database, owner);
  if (ownerLock == lock.name) return {};
  return RestartedHolder(lock.session, lock.where, ownerLock);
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
