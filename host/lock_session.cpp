/*
 * Opens server sessions for named locks, takes a lock on one, and turns setting and server text
 * into checked values. OpenCheckSession shows the time-out path: TimeoutSeconds reads the text,
 * LockCommandTimeout caps the command's, and both are set before the connection opens. TakeLock
 * reads its answer through FirstValue. NoteLive, IsLive and AnyLive share one process-wide set of
 * keys.
 */
#include "host/lock_session.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <mutex>
#include <set>

#include "dal/dialects/my_sql_database.h"
#include "dal/dialects/sqlite_database.h"
#include "dal/sql_literal.h"
#include "host/host_texts.h"
#include "host/server_lock.h"
#include "platform/com/error.h"
#include "platform/com/variant.h"
#include "platform/db/connection_string.h"

namespace brivo::host {
namespace lock_detail {
namespace {

// An idle lock session outlives the run's keepalive a few times over, and
// no more: a session whose client vanished without a word (a proxy that
// reset only its side) is ended by the server itself soon after.
const std::string kKeepSessionOpen =
    "SET SESSION wait_timeout = " + std::to_string(kLockSessionIdle.count());

// Guards the set below: LiveSessions hands out a bare reference, so it is called only with this
// mutex held.
std::mutex g_liveMutex;
std::set<std::string>& LiveSessions() {
  static std::set<std::string> sessions;
  return sessions;
}

}  // namespace

std::string ConnectionStringOf(korm::dal::CRelationalDatabase& database) {
  if (!database.ConnStr().empty()) return database.ConnStr();
  if (auto* mysql = dynamic_cast<korm::dal::CMySqlDatabase*>(&database)) return mysql->BuildConnectionString();
  if (auto* sqlite = dynamic_cast<korm::dal::CSqliteDatabase*>(&database)) return sqlite->BuildConnectionString();
  return {};
}

// The session comes last so that an empty one gives the prefix AnyLive searches for; the line
// breaks keep lock "a1" with session "2" apart from lock "a" with "12".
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
bool AnyLive(const std::string& where, const std::string& lockName) {
  const std::string prefix = LiveKey(where, lockName, {});
  const std::lock_guard lock(g_liveMutex);
  // The set is sorted, so if a key starts with the prefix, the first key not below it does.
  const auto it = LiveSessions().lower_bound(prefix);
  return it != LiveSessions().end() && it->starts_with(prefix);
}

std::string SessionNumber(const std::string& text) {
  // Twenty digits are the length of the largest unsigned 64-bit number.
  if (text.empty() || text.size() > 20 || !std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      }))
    return {};
  return text;
}

std::string FieldText(db::Recordset& rs, int32_t index) {
  const com::Variant& value = rs.Fields().Item(index).Value();
  return value.IsNull() ? std::string() : value.ToString();
}

std::string FirstValue(const db::ConnectionRef& conn, const std::string& sql) {
  db::Recordset rs;
  rs.Open(sql, conn);
  return rs.Eof() ? std::string() : FieldText(rs, 0);
}

std::optional<int32_t> TimeoutSeconds(const std::string& text) {
  double seconds = 0;
  // The upper bound is the largest int32_t, past which the cast would be undefined. A fraction is
  // cut: "2.9" gives 2, and "0.5" gives 0.
  if (text.empty() || !com::ParseNumber(text, seconds) || seconds < 0 || seconds > 2147483647.0) return std::nullopt;
  return static_cast<int32_t>(seconds);
}

// A command time-out of 0 gives 15 with a connection time-out of 15, and 30 with one of 60 or
// none. A command time-out of 10 stays 10, and 120 becomes 30.
std::optional<int32_t> LockCommandTimeout(const std::optional<int32_t>& connectionTimeout,
                                          const std::optional<int32_t>& commandTimeout) {
  if (commandTimeout && *commandTimeout == 0 && connectionTimeout && *connectionTimeout > 0)
    return std::min(*connectionTimeout, kLockCommandSeconds);
  if (!commandTimeout || *commandTimeout == 0) return kLockCommandSeconds;
  return std::min(*commandTimeout, kLockCommandSeconds);
}

db::ConnectionRef OpenSession(const std::string& connStr, const std::optional<int32_t>& connectionTimeout,
                              const std::optional<int32_t>& commandTimeout) {
  auto conn = std::make_shared<db::Connection>();
  if (connectionTimeout) conn->SetConnectionTimeout(*connectionTimeout);
  if (commandTimeout) conn->SetCommandTimeout(*commandTimeout);
  conn->Open(connStr);
  // Comes after Open because it sets a variable of the server session itself.
  conn->Execute(kKeepSessionOpen);
  return conn;
}

ServerPlace PlaceOf(const std::string& connStr) {
  const db::ConnectionString parts = db::ConnectionString::Parse(connStr);
  ServerPlace place;
  place.database = parts.Has("Database") ? parts.Get("Database") : parts.Get("Initial Catalog");
  const std::string port = parts.Get("Port");
  place.where = HostText("Host_TheDatabaseOn", {place.database, parts.Get("Server") + (port.empty() ? "" : ":" + port)});
  return place;
}

// The time-out of 0 makes GET_LOCK answer at once instead of queueing. An error's NULL arrives as
// an empty string, so only "1" means taken.
std::string TakeLock(const db::ConnectionRef& conn, const std::string& lockName) {
  return FirstValue(conn, "SELECT GET_LOCK(" + korm::dal::QuoteSqlText(lockName) + ", 0)");
}

std::optional<long long> WholeNumber(const std::string& text) {
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text: "12a" parses as 12 but stops before the "a". A leading
  // minus is accepted, a plus or a space is not.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace lock_detail

using namespace lock_detail;

// Gives null for a database that is not MySQL, so callers must test the result.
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

}  // namespace brivo::host
