#pragma once
// Root started through sudo or pkexec: the caller is another user, who
// names the client and its process, so nothing named is trusted for its
// own sake. Only the client installed with the updater, in its own folder,
// is worked on, and only a process of the user who asked is ended.

#include <optional>
#include <string>

#include "updater/invoking_user.h"
#include "updater/process_service.h"

namespace tarnex {

// Why the client folder open at `client` may not be worked on: the user
// who asked cannot be told (`askerRefusal`, as UserWhoAsked gives it), or
// someone (`asker`) asked and it is not the updater's own folder open at
// `program`. Empty when it may.
std::string ClientFolderRefusal(const std::optional<InvokingUser>& asker, const std::string& askerRefusal, int client,
                                int program);

// Why a process that runs as `users` may not be ended for `asker`: not
// both its real and its effective user are the one who asked. Empty when
// it may.
std::string EndRefusal(const InvokingUser& asker, const std::optional<ProcessUsers>& users);

}  // namespace tarnex
