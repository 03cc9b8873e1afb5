// The update onto another file system: each file is copied beside its
// target under a new name of its own and renamed into place. Nothing that
// already stands in the client's folder is written through, every legal
// name can be moved, and a failing write is logged with its real cause.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include "tests/support/scoped_env.h"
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

// A move that fails after part of the update is in place (here the disk
// fills while the copies onto another file system are written) says so,
// by its log and its exit status; every file is old or new, the archive
// stays, and the next run applies the rest.
TEST(UpdateCopyMove, APartlyAppliedUpdateIsSaidAndTheNextRunCompletesIt) {
  PasswordScope password(kPassword);
  World w;
  const std::vector<RarTestEntry> update = {{"a1", "new a1"}, {"m1", "new m1"}, {"z1", "new z1"}};
  w.folder.dir().Write("client/a1", "old a1");
  w.folder.dir().Write("client/z1", "old z1");
  w.WriteArchive(update);
  {
    // One copy (of one write, whichever file comes first) goes through,
    // each later one finds the disk full.
    const CopyingMoves copying(ENOSPC, 1);
    EXPECT_EQ(tarnex::Main("/p:" + w.client + " /r:" + w.archive, w.processes), tarnex::kExitPartlyApplied);
  }
  const auto log = w.folder.LogMessages();
  EXPECT_TRUE(updatertest::HasLine(log,
                                   "Update partly applied (items moved into place before the move failed: 1); the "
                                   "archive stays, and the next run applies the rest"))
      << ::testing::PrintToString(log);
  EXPECT_TRUE(fs::exists(w.archive));
  size_t moved = 0;
  for (const auto& entry : update) {
    const std::string now = testsupport::ReadFileBytes(w.clientDir + "/" + entry.name);
    const std::string old = entry.name == "m1" ? "" : "old " + entry.name;
    EXPECT_TRUE(now == old || now == entry.data) << entry.name;
    moved += now == entry.data;
  }
  EXPECT_EQ(moved, 1u);
  EXPECT_EQ(tarnex::Main("/p:" + w.client + " /r:" + w.archive, w.processes), tarnex::kExitApplied);
  for (const auto& entry : update) EXPECT_EQ(testsupport::ReadFileBytes(w.clientDir + "/" + entry.name), entry.data);
  EXPECT_FALSE(fs::exists(w.archive));
}

// The client's folder on a small file system of its own, the updater on
// another, and an update that does not fit (as a user's small disk is):
// the update is unpacked on the client's file system before anything
// moves, so the full disk changes nothing, and the scratch folder goes. An
// update that fits applies. Only root may mount a file system.
TEST(UpdateCopyMove, AnUpdateThatDoesNotFitTheClientsDiskChangesNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may mount a file system";
  PasswordScope password(kPassword);
  const struct {
    const char* label;
    size_t filler;  // bytes already on the disk
    int exit;
  } cases[] = {{"does not fit", 600 * 1024, tarnex::kExitNothingApplied}, {"fits", 0, tarnex::kExitApplied}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    World w;
    if (::mount("tmpfs", w.clientDir.c_str(), "tmpfs", 0, "size=1200k,mode=0755") != 0)
      GTEST_SKIP() << "no tmpfs may be mounted here: " << std::strerror(errno);
    const std::unique_ptr<const std::string, void (*)(const std::string*)> unmount(
        &w.clientDir, [](const std::string* path) { ::umount2(path->c_str(), MNT_DETACH); });
    w.folder.dir().Write("client/client.bin", "old client");
    w.folder.dir().Write("client/a1", "old a1");
    w.folder.dir().Write("client/z1", "old z1");
    if (c.filler) w.folder.dir().Write("client/filler", std::string(c.filler, 'f'));
    const std::vector<RarTestEntry> update = {
        {"a1", "new a1"}, {"big", std::string(900 * 1024, 'b')}, {"z1", "new z1"}};
    w.WriteArchive(update);
    const std::set<std::string> before = Names(w.clientDir);
    EXPECT_EQ(tarnex::Main("/p:" + w.client + " /r:" + w.archive, w.processes), c.exit)
        << ::testing::PrintToString(w.folder.LogMessages());
    if (c.exit == tarnex::kExitApplied) {
      for (const auto& entry : update)
        EXPECT_EQ(testsupport::ReadFileBytes(w.clientDir + "/" + entry.name), entry.data);
      EXPECT_FALSE(fs::exists(w.archive));
    } else {
      EXPECT_EQ(testsupport::ReadFileBytes(w.clientDir + "/a1"), "old a1");
      EXPECT_EQ(testsupport::ReadFileBytes(w.clientDir + "/z1"), "old z1");
      EXPECT_TRUE(fs::exists(w.archive));
      const auto log = w.folder.LogMessages();
      EXPECT_TRUE(updatertest::HasLine(log, "Write error: No space left on device: \"big\""))
          << ::testing::PrintToString(log);
    }
    // Nothing of the update's own is left on the client's disk.
    std::set<std::string> after = Names(w.clientDir);
    for (const auto& entry : update) after.erase(entry.name);
    std::set<std::string> expected = before;
    for (const auto& entry : update) expected.erase(entry.name);
    EXPECT_EQ(after, expected);
  }
}

// An entry a thousand folders deep applies: onto the same file system,
// fresh and again over the tree the first run left (where every folder
// merges), and across file systems (where every folder is made and
// merged): the work grows with the folders, not with depth squared.
TEST(UpdateCopyMove, AnEntryAThousandFoldersDeepApplies) {
  PasswordScope password(kPassword);
  std::string deep;
  for (int i = 0; i < 1000; ++i) deep += "d/";
  // The usual soft limit on open files is far below two a level; the
  // updater raises it itself.
  rlimit given{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &given), 0);
  if (given.rlim_max < 4096) GTEST_SKIP() << "the hard limit on open files is below two a level";
  rlimit low = given;
  low.rlim_cur = 256;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  const std::unique_ptr<rlimit, void (*)(rlimit*)> restore(&given, [](rlimit* l) { ::setrlimit(RLIMIT_NOFILE, l); });
  const struct {
    const char* label;
    bool copying;
    std::vector<const char*> runs;
  } cases[] = {{"one file system", false, {"first", "second"}}, {"across file systems", true, {"first"}}};
  // In memory where the system offers it: the disk's cost of a thousand
  // folders made and removed is not what is tried here.
  std::error_code ec;
  const bool inMemory = fs::is_directory("/dev/shm", ec);
  const testsupport::ScopedEnv tmp("TMPDIR", inMemory ? "/dev/shm" : std::getenv("TMPDIR"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    World w;
    std::optional<CopyingMoves> copying;
    if (c.copying) copying.emplace();
    for (const char* content : c.runs) {
      w.WriteArchive({{deep + "leaf.txt", content}, {"client.bin", "new client"}});
      EXPECT_EQ(tarnex::Main("/p:" + w.client + " /r:" + w.archive, w.processes), tarnex::kExitApplied)
          << ::testing::PrintToString(w.folder.LogMessages());
      EXPECT_EQ(testsupport::ReadFileBytes(w.clientDir + "/" + deep + "leaf.txt"), content);
      EXPECT_FALSE(fs::exists(w.archive));
    }
  }
}

// Only the copies a run makes are its own: an item in the client's folder
// named as the copies are (a client's own ".move-settings", or a copy a
// killed run left, which cannot be told from it) stays, whatever it is.
TEST(UpdateCopyMove, NoItemOfTheClientIsRemovedForItsName) {
  PasswordScope password(kPassword);
  enum class Left { kFile, kOtherOwner, kLink, kHardLink };
  const struct {
    const char* label;
    const char* name;  // below the client's folder
    Left kind;
  } cases[] = {
      {"the client's own settings", ".move-settings", Left::kFile},
      {"the same in a folder the update goes into", "data/.move-settings", Left::kFile},
      {"a copy a killed run left", ".move-abcd1234", Left::kFile},
      {"the same in a folder the update goes into", "data/.move-0z9y8x7w", Left::kFile},
      {"owned by another user", ".move-efgh5678", Left::kOtherOwner},
      {"a link", ".move-ijkl9012", Left::kLink},
      {"a second name of another file", ".move-mnop3456", Left::kHardLink},
  };
  for (const bool acrossFileSystems : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (acrossFileSystems ? ", copied" : ", renamed"));
      if (c.kind == Left::kOtherOwner && ::geteuid() != 0) continue;
      World w;
      const std::string left = w.clientDir + "/" + c.name;
      const std::string keep = w.folder.dir().Write("outside/keep", "keep");
      switch (c.kind) {
        case Left::kFile: w.folder.dir().Write(std::string("client/") + c.name, "mine"); break;
        case Left::kOtherOwner:
          w.folder.dir().Write(std::string("client/") + c.name, "mine");
          ASSERT_EQ(::chown(left.c_str(), 65534, 65534), 0);
          break;
        case Left::kLink: fs::create_symlink(keep, left); break;
        case Left::kHardLink: fs::create_hard_link(keep, left); break;
      }
      w.WriteArchive(updatertest::kUpdate);
      std::optional<CopyingMoves> copying;
      if (acrossFileSystems) copying.emplace();
      EXPECT_EQ(tarnex::Main("/p:" + w.client + " /r:" + w.archive, w.processes), tarnex::kExitApplied)
          << ::testing::PrintToString(w.folder.LogMessages());
      EXPECT_EQ(testsupport::ReadFileBytes(w.client), "new client");
      EXPECT_TRUE(fs::exists(fs::symlink_status(left)));
      if (c.kind == Left::kFile || c.kind == Left::kOtherOwner) {
        EXPECT_EQ(testsupport::ReadFileBytes(left), "mine");
      }
      EXPECT_EQ(testsupport::ReadFileBytes(keep), "keep");
    }
  }
}

}  // namespace
