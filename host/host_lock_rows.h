#pragma once
// The server lock's rows in HostLock: the count of a lock's takers, and the
// holder a server restart freed that may take its locks back. Internal to
// the database locks.

#include <string>

#include "platform/db/connection.h"

namespace brivo::host::lock_detail {

// The count of the lock's takers, empty before the first.
std::string Generation(const db::ConnectionRef& conn, const std::string& lockName);

// Counts this run as the lock's next taker; the caller holds the lock.
// Returns the count.
std::string CountTaker(const db::ConnectionRef& conn, const std::string& lockName);

// The holder recorded for lockName when a server restart freed its lock
// and its run may still take it back: the row was alive before the
// server's last start and within kRestartedHolderKeeps, and its process is
// not proved gone (as HolderIsDead proves it: in this boot of this machine
// and its process space, or this process, none of whose runs holds the
// lock). Empty for none; the words name the holder.
std::string RestartedHolder(const db::ConnectionRef& conn, const std::string& where, const std::string& lockName);

}  // namespace brivo::host::lock_detail
