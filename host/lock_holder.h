#pragma once
// A lock's holder: this machine, its boot and this process with its start
// as the holder columns of HostLock record them, how a holder is named,
// and whether a recorded holder is proved dead. Internal to the database
// locks.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/db/connection.h"

namespace brivo::host::lock_detail {

// This process's own start, to tell it from an earlier process that had
// its number.
std::optional<long long> OwnStart();

// What a HostLock row records of a lock's holder; age: seconds since it
// took the lock.
struct RecordedHolder {
  std::string age, session, machine, process, space, boot, start;
};

// The latest HostLock row that condition (SQL) selects; none when there is
// none, or no record of holders (or of some of their columns) yet.
std::optional<RecordedHolder> ReadHolder(const db::ConnectionRef& conn, const std::string& condition);

// Whether the process a row records as a lock's holder is proved gone: one
// of this boot of this machine and of its process ID space, of that number
// and start time, that has ended; for this very process, what ownGone says.
// A holder recorded with less is never proved gone.
bool RecordedProcessGone(const RecordedHolder& holder, const std::function<bool()>& ownGone);

std::string Holder(const std::string& user, std::string_view command, const std::string& base);

// A recorded holder's process and machine, to follow its server connection
// in a message; empty when the record names none.
std::string HolderProcess(const RecordedHolder& holder);

// Who holds the lock, as far as the server shows it to this account.
std::string ServerHolder(const db::ConnectionRef& conn, const std::string& lockName);

// When a holder finds its lock held, as Alive records it. The server tells
// its start only to the second, so a row written in the first two seconds
// of its life is dated two seconds after the start it tells: never taken
// for a row from before that start (a run whose locks it freed).
inline constexpr std::string_view kAliveNow =
    "GREATEST(NOW(), NOW() - INTERVAL (SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE "
    "VARIABLE_NAME = 'UPTIME') SECOND + INTERVAL 2 SECOND)";

// The columns that record the session, this machine, its boot and this
// process as a lock's holder, assigned as an UPDATE's SET list.
std::string HolderAssignments();

// Ends the lock's holder when it is dead (HolderIsDead) and takes the lock
// on conn once the server freed it: "1" when taken, else what TakeLock
// said last.
std::string TakeFromDeadHolder(const db::ConnectionRef& conn, const std::string& where, const std::string& lockName,
                               const std::string& ownBefore);

}  // namespace brivo::host::lock_detail
