#pragma once
// What the server lock, its holders' records and the case locks share: the
// lock's own sessions, their time-outs, a statement's first value, and the
// lock sessions this process holds now. Internal to the database locks.

#include <cstdint>
#include <optional>
#include <string>

#include "dal/relational_database.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"

namespace brivo::host::lock_detail {

std::string ConnectionStringOf(korm::dal::CRelationalDatabase& database);

// The lock sessions the DatabaseLocks of this process hold now, by server,
// lock and connection: a session recorded for this process that is none
// of them is a dead one (its client side reset, its run ended).
std::string LiveKey(const std::string& where, const std::string& lockName, const std::string& session);
void NoteLive(const std::string& key, bool live);
bool IsLive(const std::string& key);
// Whether a DatabaseLocks of this process holds the lock, on whichever session.
bool AnyLive(const std::string& where, const std::string& lockName);

// A server connection number as the server gives it, checked before it is
// written into a statement; empty for anything else.
std::string SessionNumber(const std::string& text);

// A field of the current row, empty for NULL.
std::string FieldText(db::Recordset& rs, int32_t index);

// The first field of the first row, empty for none or NULL.
std::string FirstValue(const db::ConnectionRef& conn, const std::string& sql);

// Seconds as the database's time-out text gives them; nothing for text
// that is no number.
std::optional<int32_t> TimeoutSeconds(const std::string& text);

// The lock's statements are cheap: its session waits for an answer no
// longer than the default command time-out, and where the database's waits
// without limit, no longer than a connect may take, so that its check finds
// a server that froze within the run's bound.
inline constexpr int32_t kLockCommandSeconds = 30;
std::optional<int32_t> LockCommandTimeout(const std::optional<int32_t>& connectionTimeout,
                                          const std::optional<int32_t>& commandTimeout);

// With the database's own time-outs, as its other sessions have them.
db::ConnectionRef OpenSession(const std::string& connStr, const std::optional<int32_t>& connectionTimeout,
                              const std::optional<int32_t>& commandTimeout);

// The database a connection string names, and the words that name it with
// its server.
struct ServerPlace {
  std::string database;
  std::string where;
};
ServerPlace PlaceOf(const std::string& connStr);

// "1" when taken, "0" when another session holds it.
std::string TakeLock(const db::ConnectionRef& conn, const std::string& lockName);

// A whole number as the database gives it; nothing for anything else.
std::optional<long long> WholeNumber(const std::string& text);

}  // namespace brivo::host::lock_detail
