// Through the IV before an encrypted header, the holder of a genuine
// `rar a -hp` archive flips bits in the header's first 16 bytes without the
// password, a file's mode among them. The reader makes an entry what its
// mode says, so a file whose mode says folder became an empty folder in
// its place. A header whose type and mode disagree is damaged: the archive
// is refused in every flow, nothing moves and it stays. Within the type
// the header names, the mode's permission bits are all that changes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/rar_writer.h"
#include "tests/updater/asked_scope.h"
#include "tests/updater/rar_forge.h"
#include "tests/updater/updater_world.h"
#include "updater/command_line.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RarTestEntry;
using updatertest::Asked;
using updatertest::AskedScope;
using updatertest::kPassword;
using updatertest::PasswordScope;
using updatertest::World;

// The file blocks, folders counted: client.bin, tools, tools/helper.sh,
// docs, notes.txt (made on Windows).
std::string Genuine() {
  RarTestEntry windows{"notes.txt", "the vendor's notes"};
  windows.windows = true;
  return testsupport::WriteRar5Archive({{"client.bin", "new client"},
                                        {"tools", "", true},
                                        {"tools/helper.sh", "#!/bin/sh\necho helper\n"},
                                        {"docs", "", true},
                                        windows},
                                       updatertest::UpdateArchiveOptions());
}
constexpr size_t kTools = 1;
constexpr size_t kHelper = 2;
constexpr size_t kData = 3;
constexpr size_t kNotes = 4;

const std::string kRefused =
    "Archive header broken: a file's mode says it is no regular file, or a folder's that it is no folder";

TEST(UpdateTypeMode, AHeaderWhoseModeNamesAnotherTypeChangesNothing) {
  PasswordScope password(kPassword);
  const struct {
    std::string label;
    size_t entry;
    uint64_t attributes;
  } cases[] = {
      {"a file whose mode says folder", kHelper, S_IFDIR | 0644},
      {"a file whose mode says link", kHelper, S_IFLNK | 0644},
      {"a file whose mode says character device", kHelper, S_IFCHR | 0644},
      {"a file whose mode says block device", kHelper, S_IFBLK | 0644},
      {"a file whose mode says FIFO", kHelper, S_IFIFO | 0644},
      {"a file whose mode says socket", kHelper, S_IFSOCK | 0644},
      {"a folder whose mode says file", kData, S_IFREG | 0755},
      {"a folder whose mode says folder no longer", kTools, 0755},
      // Windows attributes: the directory bit on a file.
      {"a Windows file whose attributes say folder", kNotes, 0x30},
  };
  const std::string genuine = Genuine();
  for (const Asked asked : updatertest::Flows()) {
    for (const auto& c : cases) {
      const bool elevated = asked != Asked::kDirectly;
      SCOPED_TRACE(c.label + updatertest::Through(asked));
      World w;
      if (elevated) updatertest::ClientOfTheUserWhoAsks(w);
      w.WriteArchiveBytes(updatertest::FlipRar5HeaderAttributes(genuine, kPassword, c.entry, c.attributes));
      if (elevated) updatertest::AsTheUserDownloadedIt(w);
      const std::string before = testsupport::ReadFileBytes(w.client);
      const AskedScope scope(asked);
      EXPECT_EQ(tarnex::Main(w.CommandLine("0"), w.processes), tarnex::kExitNothingApplied);
      EXPECT_TRUE(testsupport::ReadFileBytes(w.client) == before) << "the client was replaced";
      for (const char* item : {"tools", "docs", "notes.txt"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(w.clientDir + "/" + item))) << item;
      EXPECT_TRUE(fs::exists(w.archive));
      EXPECT_TRUE(updatertest::HasLine(w.folder.LogMessages(), kRefused))
          << ::testing::PrintToString(w.folder.LogMessages());
    }
  }
}

// Just inside: the flip that keeps the type, a small file's mode between
// 0644 and 0755, applies; the genuine archive as made applies as it is.
TEST(UpdateTypeMode, AModeFlippedWithinItsTypeApplies) {
  PasswordScope password(kPassword);
  const std::string genuine = Genuine();
  for (const bool flipped : {false, true}) {
    SCOPED_TRACE(flipped ? "the helper's mode made 0755" : "as made");
    World w;
    w.WriteArchiveBytes(flipped ? updatertest::FlipRar5HeaderAttributes(genuine, kPassword, kHelper, S_IFREG | 0755)
                                : genuine);
    EXPECT_EQ(tarnex::Main(w.CommandLine("0"), w.processes), tarnex::kExitApplied)
        << ::testing::PrintToString(w.folder.LogMessages());
    struct stat st {};
    ASSERT_EQ(::stat((w.clientDir + "/tools/helper.sh").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, flipped ? 0755u : 0644u);
    EXPECT_TRUE(fs::is_directory(w.clientDir + "/docs"));
    EXPECT_FALSE(fs::exists(w.archive));
  }
}

}  // namespace

// The same flips in the real archive rar made with `-hp`: its first file
// made a folder is refused, made 0755 applies.
TEST(UpdateTypeMode, TheRealRarMadeArchiveWithAFlippedModeAppliesOnlyWithinItsType) {
  const std::string sample = testsupport::UuDecodeFile(std::string(RAR_FIXTURE_DIR) + "/rar5_encrypted_headers.rar.uu");
  ASSERT_FALSE(sample.empty());
  const PasswordScope password("password");
  for (const uint64_t attributes : {uint64_t{S_IFDIR | 0644}, uint64_t{S_IFREG | 0755}}) {
    const bool applies = S_ISREG(attributes);
    SCOPED_TRACE(applies ? "made 0755" : "made a folder");
    World w;
    w.WriteArchiveBytes(updatertest::FlipRar5HeaderAttributes(sample, "password", 0, attributes));
    EXPECT_EQ(tarnex::Main(w.CommandLine("0"), w.processes),
              applies ? tarnex::kExitApplied : tarnex::kExitNothingApplied)
        << ::testing::PrintToString(w.folder.LogMessages());
    struct stat st {};
    EXPECT_EQ(::lstat((w.clientDir + "/stest1.txt").c_str(), &st) == 0, applies);
    if (applies) {
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_mode & 07777, 0755u);
      EXPECT_EQ(st.st_size, 2048);
    } else {
      EXPECT_FALSE(fs::exists(w.clientDir + "/stest2.txt"));
      EXPECT_TRUE(updatertest::HasLine(w.folder.LogMessages(), kRefused));
    }
    EXPECT_EQ(fs::exists(w.archive), !applies);
  }
}
