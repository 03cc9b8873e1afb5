#pragma once
// Who is in a group, as the trust rule needs it: a group ID may have more
// than one entry (an alias made with "groupadd -o"), and each of them gives
// its members the group's rights.

#include <stdio.h>
#include <sys/types.h>

namespace tarnex {

// Account files in /etc/group's and /etc/passwd's form; null reads the
// system's databases.
struct AccountFiles {
  FILE* group = nullptr;
  FILE* passwd = nullptr;
};

// Whether no user but `user` is in group `gid`: no entry with that ID
// names anyone else, no one else has it as primary group, and `user` is in
// it. A group with no member at all is no user's own; a database that
// cannot be read whole holds someone else.
bool GroupHoldsOnly(gid_t gid, uid_t user, AccountFiles files = {});

// GroupHoldsOnly for the user the updater runs as.
bool GroupHoldsOnlyUs(gid_t gid);

}  // namespace tarnex
