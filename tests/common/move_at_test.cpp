// The move through folders held open: a folder renamed away after it was
// opened, and a link put in its place, turn nothing elsewhere; a subfolder
// swapped for a link between the look over the tree and the move stops
// the move there.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <cerrno>
#include <filesystem>

#include "common/file_handle.h"
#include "common/move_at.h"
#include "common/replace_by_copy.h"
#include "common/shell_file_operation.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

korm::FileHandle Open(const std::string& path) {
  return korm::FileHandle(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

struct Seams {
  explicit Seams(bool copying) { korm::CrossDeviceSeamsForTests().everyMoveCrossesFileSystems = copying; }
  ~Seams() { korm::CrossDeviceSeamsForTests() = {}; }
};

TEST(MoveAt, AFolderRenamedAwayAfterItWasOpenedStillTakesTheMove) {
  for (const bool copying : {false, true}) {
    SCOPED_TRACE(copying ? "across file systems" : "one file system");
    const Seams seams(copying);
    testsupport::TempDir dir;
    dir.Write("U/a.txt", "alpha");
    dir.Write("U/sub/b.txt", "beta");
    dir.Write("client/sub/old.txt", "old");
    fs::create_directories(dir / "outside/sub");
    const korm::FileHandle from = Open(dir / "U");
    const korm::FileHandle into = Open(dir / "client");
    fs::rename(dir / "client", dir / "held");
    fs::create_symlink(dir / "outside", dir / "client");
    korm::MoveAt move(korm::kFofNoConfirmation);
    const korm::FolderAt source{from.get(), dir / "U"}, target{into.get(), dir / "client"};
    ASSERT_EQ(move.ConflictChildren(source, target), 0);
    ASSERT_EQ(move.MoveChildren(source, target), 0) << move.FailedAt();
    EXPECT_EQ(testsupport::ReadFileBytes(dir / "held/a.txt"), "alpha");
    EXPECT_EQ(testsupport::ReadFileBytes(dir / "held/sub/b.txt"), "beta");
    EXPECT_EQ(testsupport::ReadFileBytes(dir / "held/sub/old.txt"), "old");
    EXPECT_TRUE(fs::is_empty(dir / "outside/sub"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "outside"), fs::directory_iterator()), 1);
  }
}

TEST(MoveAt, ASubfolderSwappedForALinkAfterTheLookStopsTheMoveThere) {
  for (const bool copying : {false, true}) {
    SCOPED_TRACE(copying ? "across file systems" : "one file system");
    const Seams seams(copying);
    testsupport::TempDir dir;
    dir.Write("U/sub/b.txt", "beta");
    dir.Write("client/sub/old.txt", "old");
    const std::string canary = dir.Write("outside/b.txt", "canary");
    const korm::FileHandle from = Open(dir / "U");
    const korm::FileHandle into = Open(dir / "client");
    korm::MoveAt move(korm::kFofNoConfirmation);
    const korm::FolderAt source{from.get(), dir / "U"}, target{into.get(), dir / "client"};
    ASSERT_EQ(move.ConflictChildren(source, target), 0);
    // Another user's swap between the look and the move.
    fs::rename(dir / "client/sub", dir / "client/sub.real");
    fs::create_symlink(dir / "outside", dir / "client/sub");
    EXPECT_EQ(move.MoveChildren(source, target), ENOTDIR);
    EXPECT_EQ(move.FailedAt(), dir / "client/sub");
    EXPECT_EQ(testsupport::ReadFileBytes(canary), "canary");
    EXPECT_EQ(testsupport::ReadFileBytes(dir / "U/sub/b.txt"), "beta");
  }
}

// A check refuses items of the target before anything moves.
TEST(MoveAt, AnItemTheCheckRefusesStopsTheMoveBeforeAnythingMoves) {
  testsupport::TempDir dir;
  dir.Write("U/a.txt", "alpha");
  dir.Write("U/sub/b.txt", "beta");
  dir.Write("client/sub/b.txt", "old");
  const korm::FileHandle from = Open(dir / "U");
  const korm::FileHandle into = Open(dir / "client");
  korm::MoveAt move(korm::kFofNoConfirmation, [&](const std::string& path, int, const struct stat&) {
    return path == dir / "client/sub/b.txt" ? std::string("is not ours") : std::string();
  });
  const korm::FolderAt source{from.get(), dir / "U"}, target{into.get(), dir / "client"};
  EXPECT_EQ(move.ConflictChildren(source, target), EPERM);
  EXPECT_EQ(move.FailedAt(), dir / "client/sub/b.txt");
  EXPECT_EQ(move.Refusal(), "is not ours");
  EXPECT_FALSE(fs::exists(dir / "client/a.txt"));
}

// A wildcard's many items share their two folders: a folder of more items
// than the process may hold descriptors still moves whole.
TEST(MoveAt, AWildcardOfMoreItemsThanDescriptorsMovesWhole) {
  testsupport::TempDir dir;
  constexpr int kItems = 200;
  for (int i = 0; i < kItems; ++i) dir.Write("U/f" + std::to_string(i), "x");
  fs::create_directories(dir / "client");
  rlimit given{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &given), 0);
  rlimit low = given;
  low.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  const int32_t rc = korm::ShellFileOperation(korm::kShellMove, dir / "U/*", dir / "client", korm::kFofNoConfirmation);
  ::setrlimit(RLIMIT_NOFILE, &given);
  EXPECT_EQ(rc, 0);
  for (int i = 0; i < kItems; ++i) EXPECT_TRUE(fs::exists(dir / ("client/f" + std::to_string(i)))) << i;
}

}  // namespace
