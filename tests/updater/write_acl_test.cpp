// Access ACLs: a user or group named in one may write what the mode bits
// seem to close, so the updater reads them on every folder and file it
// trusts. ACLs are set as setfacl sets them, as the kernel's binary value.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "common/file_handle.h"
#include "tests/updater/acl_value.h"
#include "tests/updater/updater_world.h"
#include "updater/cls_main.h"
#include "updater/command_line.h"
#include "updater/write_acl.h"

namespace {

namespace fs = std::filesystem;
using updatertest::kPassword;
using updatertest::kUpdate;
using updatertest::PasswordScope;
using updatertest::World;

using updatertest::AclsWork;
using updatertest::AclValue;
using updatertest::kGroup;
using updatertest::kGroupObj;
using updatertest::kOther;
using updatertest::kUser;
using updatertest::kUserObj;
using updatertest::NamedAcl;
using updatertest::SetAcl;

using updatertest::kNobody;
// A group ID no entry has: no one's own group.
constexpr uint32_t kNoGroup = 4000000;

using updatertest::HasLine;

TEST(WriteAcl, NamedEntriesThatMayWriteUnderTheMaskAreRefused) {
  struct stat st {};
  st.st_mode = S_IFDIR | 0775;
  st.st_uid = 1000;
  const std::string byUser = "has an access ACL that lets user 65534 write it";
  const std::string byGroup = "has an access ACL that lets group 4000000 write it";
  const std::string unreadable = "has an access ACL that cannot be read";
  const struct {
    const char* label;
    std::string value;
    std::string why;
  } cases[] = {
      {"mode bits only", AclValue({{kUserObj, 07}, {kGroupObj, 05}, {kOther, 05}}), ""},
      {"another user may write", NamedAcl(kUser, 07, kNobody), byUser},
      {"another user may only write", NamedAcl(kUser, 02, kNobody), byUser},
      {"another user's write masked out", NamedAcl(kUser, 07, kNobody, 05), ""},
      {"another user may read", NamedAcl(kUser, 05, kNobody), ""},
      {"the owner named", NamedAcl(kUser, 07, 1000), ""},
      {"the updater's user named", NamedAcl(kUser, 07, ::geteuid()), ""},
      {"root named", NamedAcl(kUser, 07, 0), ""},
      {"no mask to limit another user",
       AclValue({{kUserObj, 07}, {kUser, 02, kNobody}, {kGroupObj, 05}, {kOther, 05}}), byUser},
      {"a group that is no one's own may write", NamedAcl(kGroup, 06, kNoGroup), byGroup},
      {"that group's write masked out", NamedAcl(kGroup, 06, kNoGroup, 04), ""},
      {"that group may read", NamedAcl(kGroup, 04, kNoGroup), ""},
      {"another version", AclValue({{kUserObj, 07}, {kGroupObj, 05}, {kOther, 05}}, 1), unreadable},
      {"an entry cut short", NamedAcl(kUser, 07, kNobody).substr(0, 15), unreadable},
      {"no header", "", unreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(tarnex::AclValueWriteRefusal(c.value, st), c.why);
  }
}

// The move and the start hold items with O_PATH: their ACL is read through
// that descriptor as through an opened file; a link has none to read.
TEST(WriteAcl, IsReadThroughAnyDescriptorOfTheItem) {
  testsupport::TempDir dir;
  const std::string file = dir.Write("file", "x");
  if (!AclsWork(file)) GTEST_SKIP() << "the file system takes no ACLs";
  ASSERT_EQ(SetAcl(file, NamedAcl(kUser, 07, kNobody)), 0);
  fs::create_symlink(file, dir / "link");
  const struct {
    const char* label;
    std::string path;
    int flags;
    const char* why;
  } cases[] = {
      {"opened for reading", file, O_RDONLY, "has an access ACL that lets user 65534 write it"},
      {"held with O_PATH", file, O_PATH, "has an access ACL that lets user 65534 write it"},
      {"a link held as itself", dir / "link", O_PATH | O_NOFOLLOW, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const korm::FileHandle fd(::open(c.path.c_str(), c.flags | O_CLOEXEC));
    ASSERT_TRUE(fd.valid());
    struct stat st {};
    ASSERT_EQ(::fstat(fd.get(), &st), 0);
    EXPECT_EQ(tarnex::AclWriteRefusal(fd.get(), st), c.why);
  }
}

// `setfacl -m u:nobody:rwx` on what the update trusts: refused, with
// nothing changed; a named entry the mask keeps from writing applies.
TEST(WriteAcl, AnUpdateWhereAnAclLetsAnotherUserWriteIsRefused) {
  PasswordScope password(kPassword);
  enum class On { kProgramFolder, kClientFolder, kTouchedFolder, kTouchedFile, kArchive };
  const struct {
    const char* label;
    On on;
    std::string acl;
    bool applied;
    const char* who;  // "user 65534" or "group 4000000"; empty when applied
  } cases[] = {
      {"another user may write the program folder", On::kProgramFolder, NamedAcl(kUser, 07, kNobody), false,
       "user 65534"},
      {"another user may write the client folder", On::kClientFolder, NamedAcl(kUser, 07, kNobody), false,
       "user 65534"},
      {"another group may write a folder the update goes into", On::kTouchedFolder, NamedAcl(kGroup, 07, kNoGroup),
       false, "group 4000000"},
      {"another user may write a file the update replaces", On::kTouchedFile, NamedAcl(kUser, 06, kNobody), false,
       "user 65534"},
      {"another user may write the archive", On::kArchive, NamedAcl(kUser, 06, kNobody), false, "user 65534"},
      {"another user's write on the client folder masked out", On::kClientFolder,
       NamedAcl(kUser, 07, kNobody, 05), true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    World w;
    w.WriteArchive(kUpdate);
    if (!AclsWork(w.archive)) GTEST_SKIP() << "the file system takes no ACLs";
    std::string path, line;
    const auto why = [&](const std::string& item) {
      return "\"" + item + "\" has an access ACL that lets " + c.who + " write it: nothing is applied";
    };
    switch (c.on) {
      case On::kProgramFolder:
        path = w.folder.dir().path();
        line = "Program folder \"" + path + "\" is not trusted: " + why(path);
        break;
      case On::kClientFolder:
        path = w.clientDir;
        line = "Client folder \"" + path + "\" is not trusted: " + why(path);
        break;
      case On::kTouchedFolder:
        path = w.clientDir + "/data";
        line = "Client folder \"" + w.clientDir + "\" is not trusted: " + why(path);
        break;
      case On::kTouchedFile:
        path = w.client;
        line = "Client folder \"" + w.clientDir + "\" is not trusted: " + why(path);
        break;
      case On::kArchive:
        path = w.archive;
        line = "Update archive \"" + path + "\" is not trusted: " + why(path);
        break;
    }
    ASSERT_EQ(SetAcl(path, c.acl), 0);
    ::testing::internal::CaptureStderr();
    const int exit = tarnex::Main(w.CommandLine(), w.processes);
    const std::string standardError = ::testing::internal::GetCapturedStderr();
    const auto log = w.folder.LogMessages();
    EXPECT_EQ(exit, c.applied ? tarnex::kExitApplied : tarnex::kExitNothingApplied) << ::testing::PrintToString(log);
    EXPECT_EQ(testsupport::ReadFileBytes(w.client), c.applied ? "new client" : "old client");
    EXPECT_EQ(fs::exists(w.archive), !c.applied);
    if (c.applied) continue;
    EXPECT_FALSE(fs::exists(w.clientDir + "/data/new.txt"));
    if (c.on == On::kProgramFolder) EXPECT_EQ(standardError, line + "\n");
    else EXPECT_TRUE(HasLine(log, line)) << ::testing::PrintToString(log);
    // What is refused before the client is ended leaves it running.
    if (c.on != On::kTouchedFolder && c.on != On::kTouchedFile) {
      EXPECT_EQ(w.processes.opens, 0);
      EXPECT_TRUE(w.processes.started.empty());
    }
  }
}

// With /s:1 a client program another user may write through an ACL is not
// started: not as the updater's user, not as the user who asked.
TEST(WriteAcl, AClientProgramAnAclLetsAnotherUserWriteIsNotStarted) {
  PasswordScope password(kPassword);
  World w;
  w.WriteArchive({{"readme.txt", "notes"}});
  ::chmod(w.client.c_str(), 0755);
  if (!AclsWork(w.client)) GTEST_SKIP() << "the file system takes no ACLs";
  ASSERT_EQ(SetAcl(w.client, NamedAcl(kUser, 07, kNobody)), 0);
  tarnex::clsMain main(w.processes);
  tarnex::ParseCommandLine(w.CommandLine(), main);
  main.Start();
  EXPECT_TRUE(w.processes.started.empty());
  EXPECT_TRUE(HasLine(w.folder.LogMessages(), "Client not started: \"" + w.client +
                                                  "\" has an access ACL that lets user 65534 write it"))
      << ::testing::PrintToString(w.folder.LogMessages());
}

}  // namespace
