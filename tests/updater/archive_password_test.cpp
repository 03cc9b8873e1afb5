// The password file is read only when it is what it claims to be: a regular
// file of the user the updater runs as, which no one else may read. Anything
// else at its name is refused at once, never waited on or followed.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/updater/updater_world.h"
#include "updater/archive_password.h"

namespace {

namespace fs = std::filesystem;
using updatertest::PasswordScope;
using updatertest::ProgramFolderScope;

enum class AtTheName { kOwnFile, kReadableByOthers, kFifo, kLinkToOwnFile, kOtherOwner, kFolder, kNothing };

TEST(ArchivePasswordFile, OnlyARegularPrivateFileOfOurOwnIsRead) {
  const struct {
    const char* label;
    AtTheName at;
    const char* logged;  // the log line, the file's path following; nullptr: the password is read
  } cases[] = {
      {"own private file", AtTheName::kOwnFile, nullptr},
      {"readable by others", AtTheName::kReadableByOthers,
       "The archive password file is not used because others may read it: "},
      {"FIFO", AtTheName::kFifo, "The archive password file is not used because it is not a regular file: "},
      {"link to an own private file", AtTheName::kLinkToOwnFile,
       "The archive password file is not used because it is a link: "},
      {"file of another user", AtTheName::kOtherOwner,
       "The archive password file is not used because another user owns it: "},
      {"folder", AtTheName::kFolder, "The archive password file is not used because it is not a regular file: "},
      {"nothing", AtTheName::kNothing,
       "No archive password is set: set TARNEX_ARCHIVE_PASSWORD or write "},
  };
  const PasswordScope noVariable(nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.at == AtTheName::kOtherOwner && ::geteuid() != 0) continue;  // only root can give a file away
    ProgramFolderScope folder;
    const std::string file = folder / tarnex::kPasswordFileName;
    const std::string own = folder.dir().Write("elsewhere/secret", "pw-from-file\r\nsecond line\n");
    ASSERT_EQ(::chmod(own.c_str(), 0600), 0);
    switch (c.at) {
      case AtTheName::kOwnFile: fs::copy_file(own, file); break;
      case AtTheName::kReadableByOthers:
        fs::copy_file(own, file);
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
        break;
      case AtTheName::kFifo: ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); break;
      case AtTheName::kLinkToOwnFile: fs::create_symlink(own, file); break;
      case AtTheName::kOtherOwner:
        fs::copy_file(own, file);
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
        break;
      case AtTheName::kFolder: fs::create_directory(file); break;
      case AtTheName::kNothing: break;
    }
    // A FIFO with no writer would hold a blocking read for good.
    const std::optional<std::string> password = tarnex::ArchivePassword();
    if (!c.logged) {
      EXPECT_EQ(password, "pw-from-file");
      EXPECT_TRUE(folder.LogMessages().empty()) << ::testing::PrintToString(folder.LogMessages());
    } else {
      EXPECT_EQ(password, std::nullopt);
      EXPECT_EQ(folder.LogMessages(), std::vector<std::string>{c.logged + file})
          << ::testing::PrintToString(folder.LogMessages());
    }
    EXPECT_EQ(testsupport::ReadFileBytes(own), "pw-from-file\r\nsecond line\n");
  }
}

TEST(ArchivePasswordFile, TheVariableComesFirstAndAnEmptyFirstLineIsNoPassword) {
  ProgramFolderScope folder;
  const std::string file = folder.dir().Write(tarnex::kPasswordFileName, "\nsecond line\n");
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  {
    const PasswordScope variable("pw-from-variable");
    EXPECT_EQ(tarnex::ArchivePassword(), "pw-from-variable");
  }
  const PasswordScope noVariable(nullptr);
  EXPECT_EQ(tarnex::ArchivePassword(), std::nullopt);
  EXPECT_EQ(folder.LogMessages(), std::vector<std::string>{"The archive password file is empty: " + file});
}

}  // namespace
