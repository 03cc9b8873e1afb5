#pragma once
// The case locks of a MariaDB / MySQL database, on a run's lock session,
// and the key locks named as they are.

#include <string>
#include <vector>

#include "dal/relational_database.h"
#include "platform/db/connection.h"

namespace brivo::host {

// A case a run holds, with its owner (CreatedBy) for a refusal's words.
struct CaseToHold {
  std::string id;
  std::string owner;
};

// Locks of a MariaDB / MySQL database taken for a short step that hosts
// must take one at a time (a check and the write it allows), on a session
// of their own, which holds them until it ends.
struct ServerKeyLocks {
  // Null for another kind of database, which takes no such locks.
  db::ConnectionRef session;
  // The database and its server, for a message.
  std::string where;
  // The first key another host held for longer than the wait; empty when
  // every key was taken.
  std::string busy;
};

// Takes the server's lock of each key in database (keys that differ only
// in letter case share one; a key is never a case ID), in the order given, waiting at most seconds
// for each. A server's error reaches the caller as com::ComError.
ServerKeyLocks HoldServerKeys(korm::dal::CRelationalDatabase& database, const std::vector<std::string>& keys,
                              int seconds);

}  // namespace brivo::host
