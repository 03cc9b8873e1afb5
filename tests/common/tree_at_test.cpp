// Removing a tree held by descriptors: a tree deeper than the open-file
// limit still goes, else a scratch folder an archive made that deep would
// stay for good and refuse every later update.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "common/file_handle.h"
#include "common/tree_at.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The soft open-file limit lowered while it lives.
class LowOpenFileLimit {
 public:
  explicit LowOpenFileLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit low = saved_;
    low.rlim_cur = limit;
    ::setrlimit(RLIMIT_NOFILE, &low);
  }
  ~LowOpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  LowOpenFileLimit(const LowOpenFileLimit&) = delete;
  LowOpenFileLimit& operator=(const LowOpenFileLimit&) = delete;

 private:
  rlimit saved_{};
};

TEST(TreeAt, ATreeDeeperThanTheOpenFileLimitIsRemoved) {
  testsupport::TempDir dir;
  std::string deep = "Update";
  for (int level = 0; level < 300; ++level) deep += "/d";
  dir.Write(deep + "/x.txt", "deep");
  dir.Write("Update/d/side.txt", "side");
  const korm::FileHandle top(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(top.valid());
  {
    const LowOpenFileLimit limit(64);
    EXPECT_EQ(korm::RemoveTreeAt(top.get(), "Update"), 0);
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "Update")));
}

}  // namespace
