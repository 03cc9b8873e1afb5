// Who is in a group: every entry with the group's ID counts, an alias made
// with "groupadd -o" as much as the first entry.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "tests/support/temp_dir.h"
#include "updater/group_members.h"

namespace {

// A user also belongs to the group in the fourth field here, even when no group entry lists them.
// That is how alice counts in 1001 below, where the entry names only me. No line has the ID 1234,
// which the last case relies on.
constexpr const char* kPasswd =
    "root:x:0:0:root:/root:/bin/bash\n"
    "me:x:1000:1000::/home/me:/bin/sh\n"
    "alice:x:1001:1001::/home/alice:/bin/sh\n";

TEST(GroupMembers, AGroupHoldsOnlyTheUserWhenNoEntryWithItsIdNamesAnyoneElse) {
  const struct {
    const char* label;
    gid_t gid;
    uid_t user;
    const char* groups;
    // False also when nothing shows the user to be a member: 2000 with an empty list is no one's
    // primary group in kPasswd, while the empty list of 1000 gives true through the primary group
    // of me.
    bool onlyUser;
  } cases[] = {
      {"root's group", 0, 0, "root:x:0:\n", true},
      {"an alias of root's group with another member", 0, 0, "root:x:0:\nwheel:x:0:alice\n", false},
      {"that alias listed first", 0, 0, "wheel:x:0:alice\nroot:x:0:\n", false},
      {"an alias naming only the user", 1000, 1000, "me:x:1000:\nmine:x:1000:me\n", true},
      {"an alias of the user's own group with another member", 1000, 1000, "me:x:1000:\nstaff:x:1000:alice\n",
       false},
      {"an alias without members", 1000, 1000, "me:x:1000:\nempty:x:1000:\n", true},
      {"another user's primary group", 1001, 1000, "alice:x:1001:me\n", false},
      {"a group the user alone is listed in", 2000, 1000, "dev:x:2000:me\n", true},
      {"a group another user is listed in too", 2000, 1000, "dev:x:2000:me,alice\n", false},
      {"a group with no member at all", 2000, 1000, "dev:x:2000:\n", false},
      {"no entry with the id", 2000, 1000, "me:x:1000:\n", false},
      {"a user without an account", 1234, 1234, "own:x:1234:\n", false},
  };
  testsupport::TempDir dir;
  const std::string passwd = dir.Write("passwd", kPasswd);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string group = dir.Write("group", c.groups);
    // Opened anew for each case, since reading moves a stream's position; the owners close both
    // even when the ASSERT below returns early.
    const std::unique_ptr<FILE, int (*)(FILE*)> groupFile(std::fopen(group.c_str(), "r"), &std::fclose);
    const std::unique_ptr<FILE, int (*)(FILE*)> passwdFile(std::fopen(passwd.c_str(), "r"), &std::fclose);
    ASSERT_TRUE(groupFile && passwdFile);
    EXPECT_EQ(tarnex::GroupHoldsOnly(c.gid, c.user, {groupFile.get(), passwdFile.get()}), c.onlyUser);
  }
}

}  // namespace
