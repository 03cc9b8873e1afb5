#pragma once
// The user who asked for this run when the updater was started as root
// through sudo or pkexec: whatever the updater starts runs as that user.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace tarnex {

struct InvokingUser {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
  // From the account; empty when the user has none.
  std::string name;
  std::string home;
};

// Nothing when the updater does not run as root, or when no sudo or pkexec
// asked for it (or the one who asked was root). `refusal` says why the
// user who asked cannot be taken (a value that is no number, a user
// without an account); then nothing should be started for them.
std::optional<InvokingUser> UserWhoAsked(std::string& refusal);

// The environment a program the updater starts gets: `environment`
// without the archive password, which is the updater's alone; for a `user`
// who asked, as "sudo -u" gives it: that user's HOME, USER and LOGNAME
// (none of root's when the user has no account) and a plain PATH.
std::vector<std::string> EnvironmentFor(const std::optional<InvokingUser>& user, const char* const* environment);

}  // namespace tarnex
