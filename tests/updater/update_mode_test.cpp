// What the update installs: a replaced file keeps its owner and group, and
// one replaced from an archive made on Windows (which carries no Unix mode)
// keeps its mode, so an updated program still runs; a start that cannot happen is said; and nothing the updater makes
// lets group or others write, so no named entry of an inherited default ACL
// gets write through the mask.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "tests/support/log_file.h"
#include "tests/support/scoped_env.h"
#include "tests/updater/acl_value.h"
#include "tests/updater/updater_world.h"
#include "updater/command_line.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RarTestEntry;
using updatertest::kPassword;
using updatertest::PasswordScope;
using updatertest::World;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The log file the run wrote (the last day's, had it crossed midnight).
std::string RunLogFile(const World& w) {
  const std::vector<std::string> files = testsupport::DailyLogFiles(w.folder.dir().path(), "Tarnex");
  return files.empty() ? std::string() : files.back();
}

enum class Format { kRar4, kRar5 };

void WriteArchive(const World& w, Format format, const std::vector<RarTestEntry>& entries) {
  const testsupport::RarTestOptions o = updatertest::UpdateArchiveOptions();
  w.WriteArchiveBytes(format == Format::kRar4 ? testsupport::WriteRar4Archive(entries, o)
                                              : testsupport::WriteRar5Archive(entries, o));
}

TEST(UpdateMode, AFileReplacedByAnEntryWithoutAUnixModeKeepsItsMode) {
  PasswordScope password(kPassword);
  const struct {
    const char* name;
    mode_t before;  // 0: the client has no such file
    bool windows;
    uint32_t entryMode;
    mode_t after;
  } files[] = {
      {"client.bin", 0755, true, 0, 0755},
      {"tools/run.sh", 0700, true, 0, 0700},
      // Set-ID bits never come with new content.
      {"setid.bin", 04755, true, 0, 0755},
      {"new.txt", 0, true, 0, 0644},
      // A Unix mode the entry carries is the file's mode.
      {"unix.sh", 0755, false, 0644, 0644},
  };
  for (const Format format : {Format::kRar4, Format::kRar5}) {
    SCOPED_TRACE(format == Format::kRar4 ? "RAR 4" : "RAR 5");
    World w;
    std::vector<RarTestEntry> entries;
    for (const auto& f : files) {
      if (f.before) {
        const std::string path = w.folder.dir().Write(std::string("client/") + f.name, "old");
        ASSERT_EQ(::chmod(path.c_str(), f.before), 0);
      }
      RarTestEntry entry{f.name, std::string("new ") + f.name};
      entry.windows = f.windows;
      entry.mode = f.entryMode;
      entries.push_back(entry);
    }
    WriteArchive(w, format, entries);
    EXPECT_EQ(tarnex::Main("/p:" + w.client + " /r:" + w.archive, w.processes), tarnex::kExitApplied)
        << ::testing::PrintToString(w.folder.LogMessages());
    for (const auto& f : files) {
      SCOPED_TRACE(f.name);
      EXPECT_EQ(testsupport::ReadFileBytes(w.clientDir + "/" + f.name), std::string("new ") + f.name);
      EXPECT_EQ(ModeOf(w.clientDir + "/" + f.name), f.after);
    }
  }
}

// A replaced file keeps its owner and group (a tool of root's group
// "revgrp", 0750, stays runnable by the group's members), whether its entry
// carries no Unix mode or one of its own, and whether the move renames or
// copies it into place; a new file is the updater's.
TEST(UpdateMode, AReplacedFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file a group of which the updater is no member";
  PasswordScope password(kPassword);
  // A group of no one's, as a stand-in for revgrp.
  constexpr gid_t kToolGroup = 54329;
  for (const Format format : {Format::kRar4, Format::kRar5}) {
    for (const bool acrossFileSystems : {false, true}) {
      SCOPED_TRACE(std::string(format == Format::kRar4 ? "RAR 4" : "RAR 5") + (acrossFileSystems ? ", copied" : ""));
      World w;
      for (const char* name : {"tool", "unix-tool"}) {
        const std::string path = w.folder.dir().Write(std::string("client/") + name, "old");
        ASSERT_EQ(::chown(path.c_str(), 0, kToolGroup), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0750), 0);
      }
      RarTestEntry windows{"tool", "new tool"};
      windows.windows = true;
      RarTestEntry unix{"unix-tool", "new unix tool"};
      unix.mode = 0750;
      WriteArchive(w, format, {windows, unix, {"new.txt", "new"}});
      std::optional<updatertest::CopyingMoves> copying;
      if (acrossFileSystems) copying.emplace();
      EXPECT_EQ(tarnex::Main("/p:" + w.client + " /r:" + w.archive, w.processes), tarnex::kExitApplied)
          << ::testing::PrintToString(w.folder.LogMessages());
      for (const char* name : {"tool", "unix-tool"}) {
        SCOPED_TRACE(name);
        struct stat st {};
        ASSERT_EQ(::lstat((w.clientDir + "/" + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_gid, kToolGroup);
        EXPECT_EQ(st.st_mode & 07777, 0750u);
        EXPECT_NE(testsupport::ReadFileBytes(w.clientDir + "/" + name), "old");
      }
      struct stat made {};
      ASSERT_EQ(::lstat((w.clientDir + "/new.txt").c_str(), &made), 0);
      EXPECT_EQ(made.st_gid, ::getegid());
    }
  }
}

// The client the real process functions start, as the field sees it: an
// archive made on Windows that updates the client program leaves a program
// that runs; one whose entry says 0644 leaves one that cannot, and the run
// says so with a status of its own.
TEST(UpdateMode, TheUpdatedClientStartsOrTheRunSaysWhyItCannot) {
  testsupport::ScopedEnv sudoUid("SUDO_UID", nullptr);
  testsupport::ScopedEnv pkexecUid("PKEXEC_UID", nullptr);
  PasswordScope password(kPassword);
  const std::string program = testsupport::ReadFileBytes(UPDATER_TEST_CLIENT);
  ASSERT_FALSE(program.empty());
  const struct {
    const char* label;
    bool windows;
    uint32_t entryMode;
    int exit;
    const char* reason;  // of the log's "Client not started" line; null when it starts
  } cases[] = {
      {"made on Windows", true, 0, tarnex::kExitApplied, nullptr},
      {"a Unix mode no one may execute", false, 0644, tarnex::kExitAppliedNotStarted, "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    World w;
    fs::remove(w.client);
    fs::copy_file(UPDATER_TEST_CLIENT, w.client);
    RarTestEntry entry{"client.bin", program};
    entry.windows = c.windows;
    entry.mode = c.entryMode;
    WriteArchive(w, Format::kRar5, {entry});
    EXPECT_EQ(tarnex::Main("/p:" + w.client + " /r:" + w.archive + " /s:1", tarnex::SystemProcesses()), c.exit);
    const auto log = w.folder.LogMessages();
    const std::string args = w.client + ".args";
    if (!c.reason) {
      for (int i = 0; i < 500 && testsupport::ReadFileBytes(args).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_EQ(testsupport::ReadFileBytes(args), "/i:" + std::to_string(::getpid()) + "\n")
          << ::testing::PrintToString(log);
      continue;
    }
    EXPECT_TRUE(updatertest::HasLine(log, "Client not started: \"" + w.client + "\": " + c.reason))
        << ::testing::PrintToString(log);
    EXPECT_FALSE(fs::exists(args));
  }
}

// A start that cannot happen is logged with its reason, and the exit status
// says the client was not started.
TEST(UpdateMode, AStartThatCannotHappenIsSaid) {
  PasswordScope password(kPassword);
  const struct {
    const char* label;
    bool removeProgram;
    int32_t startError;
    const char* reason;
  } cases[] = {
      {"the program is gone", true, 0, "No such file or directory"},
      {"the start fails", false, ENOEXEC, "Exec format error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    World w;
    if (c.removeProgram) fs::remove(w.client);
    w.processes.startError = c.startError;
    w.WriteArchive({{"data/new.txt", "added"}});
    EXPECT_EQ(tarnex::Main(w.CommandLine("1"), w.processes), tarnex::kExitAppliedNotStarted);
    EXPECT_TRUE(w.processes.started.empty());
    EXPECT_TRUE(updatertest::HasLine(w.folder.LogMessages(), "Client not started: \"" + w.client + "\": " + c.reason))
        << ::testing::PrintToString(w.folder.LogMessages());
  }
}

// A default ACL that gives another user rwx, on the updater's folder or on
// the client's (`setfacl -d -m u:nobody:rwx`): what the update installs
// inherits the named entry, but its mask (the group bits) holds no write,
// and neither does the log's. The client's folder is tried with the update
// copied onto it (as onto another file system) under umask 002, which
// would otherwise leave group write in each copy's mode.
TEST(UpdateMode, NothingTheUpdaterMakesLetsAnInheritedAclEntryWrite) {
  PasswordScope password(kPassword);
  const struct {
    const char* label;
    bool onClientFolder;  // else on the updater's folder
  } cases[] = {{"the updater's folder", false}, {"the client's folder", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    World w;
    RarTestEntry program{"tool.bin", "tool"};
    program.mode = 0775;
    RarTestEntry text{"notes.txt", "notes"};
    text.mode = 0664;
    w.WriteArchive({program, text});
    // Set once the archive is there: the archive itself is not the case.
    const std::string folder = c.onClientFolder ? w.clientDir : w.folder.dir().path();
    if (updatertest::SetDefaultAcl(folder, updatertest::NamedAcl(updatertest::kUser, 07, updatertest::kNobody)) != 0)
      GTEST_SKIP() << "the file system takes no default ACL";
    // In the client's folder the updater itself makes only the copies a
    // move onto another file system writes there.
    std::optional<updatertest::CopyingMoves> copying;
    if (c.onClientFolder) copying.emplace();
    const mode_t umask = ::umask(c.onClientFolder ? 002 : 022);
    const int exit = tarnex::Main("/p:" + w.client + " /r:" + w.archive, w.processes);
    ::umask(umask);
    EXPECT_EQ(exit, tarnex::kExitApplied) << ::testing::PrintToString(w.folder.LogMessages());
    const struct {
      std::string path;
      mode_t mode;
    } made[] = {{w.clientDir + "/tool.bin", 0755},
                {w.clientDir + "/notes.txt", 0644},
                {RunLogFile(w), 0644}};
    for (const auto& m : made) {
      SCOPED_TRACE(m.path);
      if (!c.onClientFolder || m.path.starts_with(w.clientDir)) {
        EXPECT_TRUE(updatertest::HasAccessAcl(m.path));
      }
      // With an ACL the group bits are its mask.
      EXPECT_EQ(ModeOf(m.path) & 022, 0u);
      if (m.path.starts_with(w.clientDir)) {
        EXPECT_EQ(ModeOf(m.path), m.mode);
      }
    }
  }
}

}  // namespace
