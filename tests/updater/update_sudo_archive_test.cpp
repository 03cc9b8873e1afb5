// Through sudo or pkexec the archive is the asking user's to name, so it is
// used only with that user's rights: opened only when that user may read
// it (whatever keeps the user from it is said in the same words), read
// through a copy the user cannot change, deleted only where that user
// could, and applied only when made with the password of root's file.
// The user who asks is "nobody"; a third user owns what neither has.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/rar_writer.h"
#include "tests/updater/asked_scope.h"
#include "tests/updater/updater_world.h"
#include "updater/command_line.h"

namespace {

namespace fs = std::filesystem;
using updatertest::Asked;
using updatertest::AskedScope;
using updatertest::AsTheUserDownloadedIt;
using updatertest::InstallClientWithTheUpdater;
using updatertest::kNobody;
using updatertest::kPassword;
using updatertest::PasswordScope;
using updatertest::World;

constexpr uid_t kThirdUser = 54321;

// A world whose client is installed with the updater and whose client
// process runs as the user who asks.
void Prepare(World& w) {
  InstallClientWithTheUpdater(w);
  w.processes.clientUser = kNobody;
}

std::string CommandLine(const World& w, const std::string& archive) {
  return "/i:4242 /p:" + w.client + " /r:" + archive + " /s:0";
}

// Root keeps a plain backup.rar (0600, holding secret-notes.txt) in its own
// 0700 folder; the user names it, or a missing name beside it, or a root
// file the user may not read in a folder the user may search. Nothing
// lands, nothing is deleted, and the log says each in the same words, with
// no owner, mode or entry name.
TEST(UpdateSudoArchive, AnArchiveTheUserCannotReadIsNeverUsedNorToldApart) {
  if (::geteuid() != 0 || ::getuid() != 0) GTEST_SKIP() << "needs root, which sudo and pkexec give";
  const std::string secret = testsupport::WriteRar5Archive({{"secret-notes.txt", "root's notes"}});
  const std::string sealed =
      testsupport::WriteRar5Archive({{"secret-notes.txt", "root's notes"}}, updatertest::UpdateArchiveOptions());
  const struct {
    const char* label;
    const char* folder;  // below the program folder
    mode_t folderMode;
    const char* name;
    const std::string* bytes;  // null: no file at the name
  } cases[] = {
      {"a plain archive in a root-only folder", "root-only", 0700, "backup.rar", &secret},
      {"a missing name in a root-only folder", "root-only", 0700, "missing.rar", nullptr},
      {"an archive with the password in a root-only folder", "root-only", 0700, "backup.rar", &sealed},
      {"a root-only file in a folder the user may search", "shared", 0755, "backup.rar", &secret},
  };
  for (const Asked asked : {Asked::kSudo, Asked::kPkexec}) {
    std::string said;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (asked == Asked::kSudo ? ", sudo" : ", pkexec"));
      World w;
      Prepare(w);
      w.WritePasswordFile();
      const std::string folder = w.folder / c.folder;
      fs::create_directories(folder);
      ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
      const std::string archive = folder + "/" + c.name;
      if (c.bytes) {
        w.folder.dir().Write(std::string(c.folder) + "/" + c.name, *c.bytes);
        ASSERT_EQ(::chmod(archive.c_str(), 0600), 0);
      }
      const AskedScope scope(asked);
      EXPECT_EQ(tarnex::Main(CommandLine(w, archive), w.processes), tarnex::kExitNothingApplied);
      EXPECT_EQ(fs::exists(archive), c.bytes != nullptr);
      EXPECT_FALSE(fs::exists(w.folder / "secret-notes.txt"));
      EXPECT_EQ(w.processes.opens, 0);
      const auto log = w.folder.LogMessages();
      ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
      // The same words whatever kept the user from the archive.
      std::string line = log[0];
      for (size_t at = line.find(archive); at != std::string::npos; at = line.find(archive, at))
        line.replace(at, archive.size(), "<archive>");
      EXPECT_EQ(line, "Update archive \"<archive>\" is not trusted: \"<archive>\" cannot be read by the user who "
                      "asked (65534): nothing is applied");
      if (said.empty()) said = line;
      EXPECT_EQ(line, said);
      EXPECT_EQ(log[0].find("secret"), std::string::npos);
    }
  }
}

// The archive the client downloads through its user (the user's own, in
// the user's folder) applies through sudo when made with the password of
// root's file, and is deleted; the caller's TARNEX_ARCHIVE_PASSWORD counts
// for nothing there, right or wrong.
TEST(UpdateSudoArchive, TheUsersOwnArchiveAppliesOnlyWithThePasswordOfRootsFile) {
  if (::geteuid() != 0 || ::getuid() != 0) GTEST_SKIP() << "needs root, which sudo and pkexec give";
  const struct {
    const char* label;
    const char* fileHolds;    // null: no password file
    const char* environment;  // the caller's TARNEX_ARCHIVE_PASSWORD
    bool applied;
    std::string says;  // a log line that begins so, when not applied
  } cases[] = {
      {"root's file holds the password", kPassword, nullptr, true, ""},
      {"root's file holds it, the caller names another", kPassword, "Another-Password-2026", true, ""},
      {"only the caller names it", nullptr, kPassword, false, "No archive password is set: write "},
      {"root's file holds another, the caller names it", "Another-Password-2026", kPassword, false,
       "Wrong password"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    PasswordScope password(c.environment);
    World w;
    Prepare(w);
    w.WriteArchive({{"client.bin", "vendor's"}, {"data", "", true}, {"data/new.txt", "added"}});
    AsTheUserDownloadedIt(w);
    if (c.fileHolds) w.WritePasswordFile(c.fileHolds);
    else fs::remove(w.folder / "tarnex.password");
    const AskedScope scope(Asked::kSudo);
    const int exit = tarnex::Main(CommandLine(w, w.archive), w.processes);
    const auto log = w.folder.LogMessages();
    EXPECT_EQ(exit, c.applied ? tarnex::kExitApplied : tarnex::kExitNothingApplied) << ::testing::PrintToString(log);
    EXPECT_EQ(testsupport::ReadFileBytes(w.client), c.applied ? "vendor's" : testsupport::ReadFileBytes(UPDATER_TEST_CLIENT));
    EXPECT_EQ(fs::exists(w.folder / "data/new.txt"), c.applied);
    EXPECT_EQ(fs::exists(w.archive), !c.applied);
    if (!c.applied) {
      const bool said = std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.starts_with(c.says); });
      EXPECT_TRUE(said) << ::testing::PrintToString(log);
    }
  }
}

// The archive is deleted only where the user could delete it: not in a
// root folder the user may only read, nor another's file in a sticky
// folder; the update, applied, says the archive stays.
TEST(UpdateSudoArchive, TheArchiveIsDeletedOnlyWhereTheUserCould) {
  if (::geteuid() != 0 || ::getuid() != 0) GTEST_SKIP() << "needs root, which sudo and pkexec give";
  const struct {
    const char* label;
    uid_t folderOwner;
    mode_t folderMode;
    uid_t archiveOwner;
    const char* kept;  // the system's reason; null: deleted
  } cases[] = {
      {"the user's folder", kNobody, 0755, kNobody, nullptr},
      {"root's folder the user may only read", 0, 0755, kNobody, "Permission denied"},
      {"a sticky folder, the user's archive", 0, 01777, kNobody, nullptr},
      {"a sticky folder, a third user's archive", 0, 01777, kThirdUser, "Operation not permitted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    World w;
    Prepare(w);
    w.WritePasswordFile();
    w.WriteArchive({{"data/new.txt", "added"}});
    const std::string downloads = w.folder / "downloads";
    ASSERT_EQ(::chown(downloads.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(::chmod(downloads.c_str(), c.folderMode), 0);
    ASSERT_EQ(::chown(w.archive.c_str(), c.archiveOwner, c.archiveOwner), 0);
    ASSERT_EQ(::chmod(w.archive.c_str(), 0644), 0);
    const AskedScope scope(Asked::kSudo);
    EXPECT_EQ(tarnex::Main(CommandLine(w, w.archive), w.processes), tarnex::kExitApplied)
        << ::testing::PrintToString(w.folder.LogMessages());
    EXPECT_EQ(testsupport::ReadFileBytes(w.folder / "data/new.txt"), "added");
    EXPECT_EQ(fs::exists(w.archive), c.kept != nullptr);
    if (c.kept) {
      EXPECT_TRUE(updatertest::HasLine(w.folder.LogMessages(),
                                       "Update archive not deleted: \"" + w.archive + "\": " + c.kept))
          << ::testing::PrintToString(w.folder.LogMessages());
    }
  }
}

// The user may change its archive at any time; what is read is the copy
// made when the run opened it. Cut and rewritten once the client is being
// ended, the archive still applies as it was, and the name, which still
// holds the file read, is deleted.
TEST(UpdateSudoArchive, TheArchiveIsReadThroughACopyTheUserCannotChange) {
  if (::geteuid() != 0 || ::getuid() != 0) GTEST_SKIP() << "needs root, which sudo and pkexec give";
  World w;
  Prepare(w);
  w.WriteArchive({{"client.bin", "vendor's"}, {"data/new.txt", "added"}});
  AsTheUserDownloadedIt(w);
  w.processes.onOpen = [&] {
    if (::truncate(w.archive.c_str(), 0) != 0) ADD_FAILURE() << "cannot cut the archive";
    w.WriteArchiveBytes("the user's later bytes");
  };
  const AskedScope scope(Asked::kSudo);
  EXPECT_EQ(tarnex::Main(CommandLine(w, w.archive), w.processes), tarnex::kExitApplied)
      << ::testing::PrintToString(w.folder.LogMessages());
  EXPECT_GT(w.processes.opens, 0);
  EXPECT_EQ(testsupport::ReadFileBytes(w.client), "vendor's");
  EXPECT_EQ(testsupport::ReadFileBytes(w.folder / "data/new.txt"), "added");
  EXPECT_FALSE(fs::exists(w.archive));
  // No copy is left beside the updater.
  for (const auto& e : fs::directory_iterator(w.folder.dir().path()))
    EXPECT_FALSE(e.path().filename().string().starts_with(".tarnex-archive")) << e.path();
}

// Encrypted entries are decrypted in root's memory, as large as they claim:
// an archive whose size is mostly holes (its bytes written, then the file
// stretched) would cost root that memory while it costs the user nothing.
// It is refused before any of it is read, and stays.
TEST(UpdateSudoArchive, AnArchiveWithHolesIsNotRead) {
  if (::geteuid() != 0 || ::getuid() != 0) GTEST_SKIP() << "needs root, which sudo and pkexec give";
  World w;
  Prepare(w);
  w.WriteArchive({{"client.bin", "vendor's"}, {"data/new.txt", "added"}});
  AsTheUserDownloadedIt(w);
  ASSERT_EQ(::truncate(w.archive.c_str(), off_t{64} << 20), 0);
  const std::string before = testsupport::ReadFileBytes(w.client);
  const AskedScope scope(Asked::kSudo);
  EXPECT_EQ(tarnex::Main(CommandLine(w, w.archive), w.processes), tarnex::kExitNothingApplied);
  EXPECT_TRUE(testsupport::ReadFileBytes(w.client) == before) << "the client was replaced";
  EXPECT_TRUE(fs::exists(w.archive));
  EXPECT_EQ(w.processes.opens, 0);
  EXPECT_TRUE(updatertest::HasLine(w.folder.LogMessages(),
                                   "Update archive \"" + w.archive + "\" is not trusted: \"" + w.archive +
                                       "\" has holes or was cut while read: no downloaded archive does: nothing "
                                       "is applied"))
      << ::testing::PrintToString(w.folder.LogMessages());
}

// A sudo whose variables name no user: nothing is looked at for the one
// who asked, so a root-only archive and a missing name log the same line.
TEST(UpdateSudoArchive, NoArchiveIsLookedAtForOneWhoCannotBeTold) {
  if (::geteuid() != 0 || ::getuid() != 0) GTEST_SKIP() << "needs root, which sudo and pkexec give";
  for (const char* name : {"backup.rar", "missing.rar"}) {
    SCOPED_TRACE(name);
    World w;
    Prepare(w);
    w.WritePasswordFile();
    w.folder.dir().Write("root-only/backup.rar", testsupport::WriteRar5Archive({{"secret-notes.txt", "notes"}}));
    ASSERT_EQ(::chmod((w.folder / "root-only").c_str(), 0700), 0);
    const AskedScope scope(Asked::kSudo, "65534x");
    EXPECT_EQ(tarnex::Main(CommandLine(w, w.folder / (std::string("root-only/") + name)), w.processes), tarnex::kExitNothingApplied);
    EXPECT_TRUE(fs::exists(w.folder / "root-only/backup.rar"));
    const auto log = w.folder.LogMessages();
    ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
    EXPECT_EQ(log[0], "Client folder \"" + w.clientDir + "\" is not trusted: SUDO_UID is no user id, so the user who "
                      "asked through sudo or pkexec is not known: nothing is applied");
  }
}

}  // namespace
