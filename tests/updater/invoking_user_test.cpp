// The environment of a client started for the user who asked through sudo
// or pkexec: that user's, as "sudo -u" gives it, never root's home; and
// never the archive password, whoever asked.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "updater/invoking_user.h"

namespace {

TEST(InvokingUser, AClientStartedForTheUserWhoAskedGetsThatUsersEnvironment) {
  const char* rootsEnvironment[] = {"HOME=/root", "USER=root",  "LOGNAME=root", "PATH=/root/bin:/usr/sbin",
                                    "TERM=xterm", "HOMEDIR=x", "TARNEX_ARCHIVE_PASSWORD=secret",
                                    "LANG=C.UTF-8", nullptr};
  tarnex::InvokingUser alice;
  alice.uid = 1001;
  alice.name = "alice";
  alice.home = "/home/alice";
  tarnex::InvokingUser noAccount;
  noAccount.uid = 1234;
  const std::string plainPath = "PATH=/usr/local/bin:/usr/bin:/bin";
  const struct {
    const char* label;
    std::optional<tarnex::InvokingUser> user;
    const char* const* environment;
    std::vector<std::string> expected;
  } cases[] = {
      {"nobody asked", std::nullopt, rootsEnvironment,
       {"HOME=/root", "USER=root", "LOGNAME=root", "PATH=/root/bin:/usr/sbin", "TERM=xterm", "HOMEDIR=x",
        "LANG=C.UTF-8"}},
      {"a user with an account", alice, rootsEnvironment,
       {"TERM=xterm", "HOMEDIR=x", "LANG=C.UTF-8", "HOME=/home/alice", "USER=alice", "LOGNAME=alice", plainPath}},
      {"a user without an account", noAccount, rootsEnvironment,
       {"TERM=xterm", "HOMEDIR=x", "LANG=C.UTF-8", plainPath}},
      {"no environment at all", alice, nullptr, {"HOME=/home/alice", "USER=alice", "LOGNAME=alice", plainPath}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(tarnex::EnvironmentFor(c.user, c.environment), c.expected);
  }
}

}  // namespace
