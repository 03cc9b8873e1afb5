// The update onto another file system: each file is copied beside its
// target under a new name of its own and renamed into place. Nothing that
// already stands in the client's folder is written through, every legal
// name can be moved, and a failing write is logged with its real cause.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "tests/updater/updater_world.h"
#include "updater/command_line.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RarTestEntry;
using updatertest::CopyingMoves;
using updatertest::kPassword;
using updatertest::PasswordScope;
using updatertest::World;

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(UpdateCopyMove, AppliesTheUpdateWithoutWritingThroughWhatStandsBesideTheTargets) {
  PasswordScope password(kPassword);
  const std::string longName(250, 'n');
  const struct {
    const char* label;
    std::vector<RarTestEntry> entries;
    const char* link;  // planted in the client's folder, pointing at ../outside/canary
    std::string applied;
  } cases[] = {
      {"a link at the name a copy once took", {{"a.txt", "alpha"}, {"client.bin", "new client"}}, ".a.txt.partial",
       "a.txt"},
      {"a link at the name of a folder's copy", {{"data/new.txt", "added"}}, "data/.new.txt.partial", "data/new.txt"},
      {"a name of 250 bytes", {{longName, "long"}, {"client.bin", "new client"}}, nullptr, longName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    World w;
    const std::string canary = w.folder.dir().Write("outside/canary", "canary");
    ASSERT_EQ(::chmod(canary.c_str(), 0400), 0);
    if (c.link) fs::create_symlink(fs::relative(canary, fs::path(w.clientDir + "/" + c.link).parent_path()),
                                   w.clientDir + "/" + c.link);
    w.WriteArchive(c.entries);
    const std::set<std::string> before = Names(w.clientDir);
    const CopyingMoves copying;
    EXPECT_EQ(tarnex::Main("/p:" + w.client + " /r:" + w.archive, w.processes), tarnex::kExitApplied)
        << ::testing::PrintToString(w.folder.LogMessages());
    const std::string applied = w.clientDir + "/" + c.applied;
    EXPECT_FALSE(fs::is_symlink(applied));
    EXPECT_EQ(testsupport::ReadFileBytes(applied), c.entries.front().data);
    EXPECT_FALSE(fs::exists(w.archive));
    // What stood there is left as it was.
    EXPECT_EQ(testsupport::ReadFileBytes(canary), "canary");
    EXPECT_EQ(ModeOf(canary), 0400u);
    if (c.link) {
      EXPECT_TRUE(fs::is_symlink(w.clientDir + "/" + c.link));
    }
    // No copy is left behind under a name of its own.
    std::set<std::string> after = Names(w.clientDir);
    after.erase(c.entries.front().name.substr(0, c.entries.front().name.find('/')));
    std::set<std::string> expected = before;
    expected.erase(c.entries.front().name.substr(0, c.entries.front().name.find('/')));
    EXPECT_EQ(after, expected);
  }
}

// A full disk: each attempt logs the system's real reason, and what the
// failing copy had written goes with it.
TEST(UpdateCopyMove, AFullDiskIsLoggedAsSuchAndLeavesTheClientAsItWas) {
  PasswordScope password(kPassword);
  World w;
  w.folder.dir().Write("client/a.txt", "old");
  w.WriteArchive({{"a.txt", "alpha"}});
  const std::set<std::string> before = Names(w.clientDir);
  const CopyingMoves copying(ENOSPC);
  EXPECT_EQ(tarnex::Main("/p:" + w.client + " /r:" + w.archive, w.processes), tarnex::kExitNothingApplied);
  EXPECT_EQ(testsupport::ReadFileBytes(w.clientDir + "/a.txt"), "old");
  EXPECT_TRUE(fs::exists(w.archive));
  EXPECT_EQ(Names(w.clientDir), before);
  const auto log = w.folder.LogMessages();
  for (int attempt = 0; attempt < 10; ++attempt)
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "UpdateFild Failed! lngTimes: " + std::to_string(attempt) + ", \"" + w.clientDir +
                            "/a.txt\": No space left on device"),
              log.end())
        << ::testing::PrintToString(log);
}

}  // namespace
