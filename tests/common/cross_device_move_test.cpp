// Moves onto another file system replace each file by a rename, never by
// writing over it in place.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "common/file_system.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A folder on the shared-memory file system, removed at the end.
struct ShmDir {
  std::string path;
  ShmDir() {
    char pattern[] = "/dev/shm/korm-move-XXXXXX";
    if (::mkdtemp(pattern)) path = pattern;
  }
  ~ShmDir() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

bool SameDevice(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

TEST(CrossDeviceMove, ReplacesFilesByRenameAndMergesFolders) {
  testsupport::TempDir source;
  ShmDir target;
  if (target.path.empty() || SameDevice(source.path(), target.path)) GTEST_SKIP() << "no second file system";
  source.Write("U/client.bin", "new client");
  source.Write("U/data/new.txt", "added");
  fs::create_directories(target.path + "/data");
  {
    std::ofstream(target.path + "/client.bin") << "old client";
    std::ofstream(target.path + "/data/keep.txt") << "kept";
  }
  // A second name for the old file shows whether it was written over.
  fs::create_hard_link(target.path + "/client.bin", target.path + "/old-link");

  korm::clsFileSystem fsys;
  ASSERT_EQ(fsys.MoveFolder(source / "U/*", target.path, true, true), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(target.path + "/client.bin"), "new client");
  EXPECT_EQ(testsupport::ReadFileBytes(target.path + "/old-link"), "old client");
  EXPECT_EQ(testsupport::ReadFileBytes(target.path + "/data/new.txt"), "added");
  EXPECT_EQ(testsupport::ReadFileBytes(target.path + "/data/keep.txt"), "kept");
  // No copy is left behind under a name of its own.
  for (const auto& entry : fs::recursive_directory_iterator(target.path))
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  EXPECT_TRUE(fs::is_empty(source / "U"));
}

}  // namespace
