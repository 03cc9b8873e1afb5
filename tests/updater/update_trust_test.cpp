// Folders another user can change: the updater works in none of them, and
// the names it works by cannot be turned elsewhere by renaming things under
// it. The second user is "nobody", reproduced by owning folders as that
// user or letting group and others write them.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "common/file_handle.h"
#include "tests/updater/updater_world.h"
#include "updater/cls_main.h"
#include "updater/command_line.h"
#include "updater/held_archive.h"
#include "updater/tk_unrar.h"

namespace {

namespace fs = std::filesystem;
using updatertest::kPassword;
using updatertest::kUpdate;
using updatertest::PasswordScope;
using updatertest::World;

using updatertest::kNobody;

using updatertest::HasLine;

// The uid is a literal here while the cases chown to kNobody, so the text matches only as long as
// the two are the same number. The running user's id is read at call time because the refusal
// names it.
std::string Owned(const std::string& path) {
  return "\"" + path + "\" is owned by user 65534, not by the user the updater runs as (" +
         std::to_string(::geteuid()) + ")";
}

// The primary group of the user the tests run as when no other user is in
// it (a user private group, as umask 002 setups use).
std::optional<gid_t> OwnGroup() {
  // gr_mem lists only users added to the group as members. A user who has it as primary group from
  // the password database need not appear there, which is why the scan below is needed as well.
  const struct group* group = ::getgrgid(::getegid());
  // A single listed member is enough to give up, even if it is the running user. The cases that
  // need a private group are then skipped rather than run with a group that may be shared.
  if (!group || (group->gr_mem && group->gr_mem[0])) return std::nullopt;
  ::setpwent();
  // The whole password database is walked. Users are compared by uid, so a second name for the
  // running user's own uid does not count as another user.
  bool others = false;
  while (const struct passwd* user = ::getpwent()) others |= user->pw_gid == group->gr_gid && user->pw_uid != ::geteuid();
  ::endpwent();
  if (others) return std::nullopt;
  return group->gr_gid;
}

// Every name below a folder, with each file's content and mode.
std::set<std::string> Snapshot(const std::string& folder) {
  // A set makes two snapshots comparable whatever order the folder iteration returns. A folder
  // "data" with mode 0755 becomes "data 16877", which is 040755 in decimal, so the type of each
  // entry is compared along with its permissions.
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    // lstat describes a link itself, so replacing a file with a link to an identical file shows up
    // as a different mode.
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    std::string item = e.path().lexically_relative(folder).string() + " " + std::to_string(st.st_mode);
    // Content is added for regular files only; a link's target is not recorded. Owners and times
    // are left out too, so a snapshot does not notice a chown, and the top folder's own mode is
    // not an item.
    if (S_ISREG(st.st_mode)) item += " " + testsupport::ReadFileBytes(e.path().string());
    out.insert(item);
  }
  return out;
}

// Each case builds a fresh World, spoils one owner or mode, and then runs the whole updater. The
// outcome is judged from the exit code, the archive, the client tree and the exact refusal text,
// so a refusal for a different reason fails the case.
TEST(UpdateTrust, FoldersAnotherUserCanChangeAreRefusedAndNothingChanges) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give folders to another user";
  PasswordScope password(kPassword);
  enum class Spoil {
    kClientOwner, kClientGroupWrite, kClientOtherWrite, kProgramOwner, kParentWritable, kParentStickyRoot,
    kParentStickyOther, kTouchedFolderOwner, kTouchedFolderWritable, kTouchedFileOwner, kUntouchedFolder,
    kOwnGroupWrite
  };
  // clientLeftRunning is read only for refused cases. Where it is false on a refused case, the
  // test makes no statement about the client process; it does not demand that the client was
  // ended.
  const struct {
    const char* label;
    Spoil spoil;
    bool applied;
    bool clientLeftRunning;  // refused before the client is ended
  } cases[] = {
      {"client folder of another user", Spoil::kClientOwner, false, true},
      {"client folder its group may write", Spoil::kClientGroupWrite, false, true},
      {"client folder everyone may write", Spoil::kClientOtherWrite, false, true},
      {"program folder of another user", Spoil::kProgramOwner, false, true},
      {"a folder above the client that everyone may write", Spoil::kParentWritable, false, true},
      {"a root-owned sticky folder above the client", Spoil::kParentStickyRoot, true, false},
      {"a sticky folder of another user above the client", Spoil::kParentStickyOther, false, true},
      {"a client subfolder of another user that the update goes into", Spoil::kTouchedFolderOwner, false, false},
      {"a client subfolder everyone may write that the update goes into", Spoil::kTouchedFolderWritable, false, false},
      {"a client file of another user that the update replaces", Spoil::kTouchedFileOwner, false, false},
      {"a folder of another user that the update does not touch", Spoil::kUntouchedFolder, true, false},
      {"folders only the group of the updater's own user may write (umask 002)", Spoil::kOwnGroupWrite, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // This check is also what makes the dereference of OwnGroup() in the switch valid. The case is
    // left out where the group is shared, since its write bit would then give another user access.
    if (c.spoil == Spoil::kOwnGroupWrite && !OwnGroup()) continue;
    World w;
    const std::string shared = w.folder / "shared";
    std::string expected;
    switch (c.spoil) {
      case Spoil::kClientOwner:
        ASSERT_EQ(::chown(w.clientDir.c_str(), kNobody, kNobody), 0);
        expected = "Client folder \"" + w.clientDir + "\" is not trusted: " + Owned(w.clientDir);
        break;
      // A uid of -1 tells chown to keep the owner. The folder still belongs to the updater's user,
      // so the group's write bit is the only thing left to refuse.
      case Spoil::kClientGroupWrite:
        // The group of the other user: a group only the updater's user is
        // in gives no one else anything.
        ASSERT_EQ(::chown(w.clientDir.c_str(), static_cast<uid_t>(-1), kNobody), 0);
        ASSERT_EQ(::chmod(w.clientDir.c_str(), 0775), 0);
        expected = "Client folder \"" + w.clientDir + "\" is not trusted: \"" + w.clientDir +
                   "\" can be written by its group (mode 0775)";
        break;
      // Mode 0777 carries the group's write bit as well, but the group is unchanged here and the
      // expected text names every user.
      case Spoil::kClientOtherWrite:
        ASSERT_EQ(::chmod(w.clientDir.c_str(), 0777), 0);
        expected = "Client folder \"" + w.clientDir + "\" is not trusted: \"" + w.clientDir +
                   "\" can be written by every user (mode 0777)";
        break;
      // The client folder lies inside the program folder, so this also spoils a folder above the
      // client. The expected text pins down that the refusal is reported for the program folder.
      case Spoil::kProgramOwner:
        ASSERT_EQ(::chown(w.folder.dir().path().c_str(), kNobody, kNobody), 0);
        // Said on standard error: the folder gets no log.
        expected = "Program folder \"" + w.folder.dir().path() + "\" is not trusted: " + Owned(w.folder.dir().path());
        break;
      case Spoil::kParentWritable:
      case Spoil::kParentStickyRoot:
      case Spoil::kParentStickyOther:
        // The client moves two levels down so that the spoiled folder is neither the client folder
        // nor the program folder, only an ancestor. The three fields must be changed together,
        // because the paths set when the World was built name the old place.
        w.client = w.folder.dir().Write("shared/app/client.bin", "old client");
        w.clientDir = shared + "/app";
        w.processes.clientProgram = w.client;
        // In a sticky folder (01777) an entry can be renamed or removed only by its own owner, the
        // folder's owner or root. That is why the root-owned one is accepted, while the same mode
        // under another owner is refused: that owner could still swap "app" for something else.
        ASSERT_EQ(::chmod(shared.c_str(), c.spoil == Spoil::kParentWritable ? 0777 : 01777), 0);
        if (c.spoil == Spoil::kParentStickyOther) {
          ASSERT_EQ(::chown(shared.c_str(), kNobody, kNobody), 0);
        }
        // The message names the client folder first and the offending ancestor second. For the
        // root-owned sticky case this text is built but not compared, as that case applies.
        expected = "Client folder \"" + w.clientDir + "\" is not trusted: " +
                   (c.spoil == Spoil::kParentWritable ? "\"" + shared + "\" can be written by every user (mode 0777)"
                                                      : Owned(shared));
        break;
      // The client folder itself stays in order here. Only "data", which the update writes new.txt
      // into, is spoiled, so the refusal has to come from looking at the folders the update
      // reaches.
      case Spoil::kTouchedFolderOwner:
        ASSERT_EQ(::chown((w.clientDir + "/data").c_str(), kNobody, kNobody), 0);
        expected = "Client folder \"" + w.clientDir + "\" is not trusted: " + Owned(w.clientDir + "/data");
        break;
      case Spoil::kTouchedFolderWritable:
        ASSERT_EQ(::chmod((w.clientDir + "/data").c_str(), 0777), 0);
        expected = "Client folder \"" + w.clientDir + "\" is not trusted: \"" + w.clientDir +
                   "/data\" can be written by every user (mode 0777)";
        break;
      // The folder around the file is untouched, so a check of folders alone would let this case
      // through.
      case Spoil::kTouchedFileOwner:
        ASSERT_EQ(::chown(w.client.c_str(), kNobody, kNobody), 0);
        expected = "Client folder \"" + w.clientDir + "\" is not trusted: " + Owned(w.client);
        break;
      case Spoil::kOwnGroupWrite:
        // These are the modes umask 002 yields: 0666 becomes 0664 for the file and 0777 becomes
        // 0775 for folders. The group is set explicitly because a new folder can take its group
        // from a setgid parent instead of from the process.
        for (const std::string& path : {w.folder.dir().path(), w.clientDir, w.clientDir + "/data", w.client}) {
          ASSERT_EQ(::chown(path.c_str(), static_cast<uid_t>(-1), *OwnGroup()), 0);
          ASSERT_EQ(::chmod(path.c_str(), path == w.client ? 0664 : 0775), 0);
        }
        break;
      // "other" is given both faults at once, a foreign owner and mode 0777, and the update must
      // still apply because no entry of it goes there.
      case Spoil::kUntouchedFolder:
        w.folder.dir().Write("client/other/own.txt", "own");
        ASSERT_EQ(::chown((w.clientDir + "/other").c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod((w.clientDir + "/other").c_str(), 0777), 0);
        break;
    }
    // The archive is written after the spoiling and the snapshots after both, so the deliberate
    // changes are part of the state that has to stay the same.
    w.WriteArchive(kUpdate);
    const std::set<std::string> before = Snapshot(w.clientDir);
    const std::set<std::string> programBefore = Snapshot(w.folder.dir().path());
    ::testing::internal::CaptureStderr();
    // Standard error is captured around this call only, because the program folder case compares
    // the captured text as a whole.
    const int exit = tarnex::Main(w.CommandLine(), w.processes);
    const std::string standardError = ::testing::internal::GetCapturedStderr();
    const auto log = w.folder.LogMessages();
    EXPECT_EQ(exit, c.applied ? tarnex::kExitApplied : tarnex::kExitNothingApplied) << ::testing::PrintToString(log);
    // An applied update uses up its archive; a refused one leaves it in place.
    EXPECT_EQ(fs::exists(w.archive), !c.applied);
    // symlink_status does not follow links, so even a dangling link left at the scratch name would
    // count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(w.folder / "Update")));
    if (c.applied) {
      EXPECT_EQ(testsupport::ReadFileBytes(w.client), "new client");
      continue;
    }
    EXPECT_EQ(Snapshot(w.clientDir), before);
    // With no log allowed in an untrusted folder, the refusal can be seen only on standard error.
    // Equality, not a search, shows that this one line is all that was written there.
    if (c.spoil == Spoil::kProgramOwner) {
      // Neither the lock nor a log is made in it.
      EXPECT_EQ(Snapshot(w.folder.dir().path()), programBefore);
      EXPECT_EQ(standardError, expected + ": nothing is applied\n");
    } else {
      EXPECT_TRUE(HasLine(log, expected + ": nothing is applied")) << ::testing::PrintToString(log);
    }
    // No process was opened and none started, so the refusal came before the updater dealt with
    // the client at all.
    if (c.clientLeftRunning) {
      EXPECT_EQ(w.processes.opens, 0);
      EXPECT_TRUE(w.processes.started.empty());
    }
  }
}

// What the scratch folder's name holds before the run (a link to a folder,
// a file or nowhere; a folder with links in it) goes as itself: nothing is
// unpacked through it and nothing where it points is touched or moved.
TEST(UpdateTrust, WhateverHoldsTheScratchFolderNameIsRemovedNotFollowed) {
  PasswordScope password(kPassword);
  enum class Held { kFolderLink, kFileLink, kDanglingLink, kFolderWithLinks };
  const struct {
    const char* label;
    Held held;
  } cases[] = {{"a link to a folder", Held::kFolderLink},
               {"a link to a file", Held::kFileLink},
               {"a dangling link", Held::kDanglingLink},
               {"a folder holding links and a hard link", Held::kFolderWithLinks}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    World w;
    // The files placed here are made read-only, and Snapshot records modes. A chmod that goes
    // through a link is therefore noticed even if no byte changes.
    const std::string outside = w.folder / "outside";
    w.folder.dir().Write("outside/secret", "secret");
    w.folder.dir().Write("outside/client.bin", "outside client");
    ::chmod((outside + "/secret").c_str(), 0400);
    ::chmod((outside + "/client.bin").c_str(), 0444);
    const std::string scratch = w.folder / "Update";
    switch (c.held) {
      case Held::kFolderLink: fs::create_symlink(outside, scratch); break;
      case Held::kFileLink: fs::create_symlink(outside + "/secret", scratch); break;
      // The target does not exist. Creating a folder or file through the link would bring
      // "nowhere" into being, which the last check of the loop looks for.
      case Held::kDanglingLink: fs::create_symlink(w.folder / "nowhere", scratch); break;
      case Held::kFolderWithLinks:
        fs::create_directory(scratch);
        // The links use names the update itself unpacks: client.bin would overwrite the outside
        // file, and data/new.txt would land in the outside folder as new.txt.
        fs::create_symlink(outside + "/client.bin", scratch + "/client.bin");
        fs::create_symlink(outside, scratch + "/data");
        // A hard link shares the inode with outside/secret, so changing its mode or content before
        // removal would alter the outside file. Removing the name only lowers the link count,
        // which Snapshot does not record.
        fs::create_hard_link(outside + "/secret", scratch + "/secret");
        break;
    }
    const std::set<std::string> outsideBefore = Snapshot(outside);
    w.WriteArchive(kUpdate);
    EXPECT_EQ(tarnex::Main(w.CommandLine(), w.processes), tarnex::kExitApplied)
        << ::testing::PrintToString(w.folder.LogMessages());
    EXPECT_EQ(testsupport::ReadFileBytes(w.client), "new client");
    EXPECT_EQ(testsupport::ReadFileBytes(w.clientDir + "/data/new.txt"), "added");
    // Had the old scratch content been kept and moved along with the unpacked files, "secret"
    // would have turned up in the client folder.
    EXPECT_FALSE(fs::exists(w.clientDir + "/secret"));
    EXPECT_EQ(Snapshot(outside), outsideBefore);
    EXPECT_FALSE(fs::exists(fs::symlink_status(scratch)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(w.folder / "nowhere")));
  }
}

// The folder an extraction writes below is the one held open: a link put
// at its name after it was opened leads nothing elsewhere.
TEST(UpdateTrust, ExtractionWritesIntoTheFolderHeldWhateverIsPutAtItsName) {
  updatertest::ProgramFolderScope folder;
  // The nested entry checks that subfolders, too, are created relative to the open folder, not
  // just files directly in it.
  const std::string archive = folder.dir().Write(
      "update.rar",
      testsupport::WriteRar5Archive({{"a/b/new.txt", "new"}, {"c.txt", "c"}}, updatertest::UpdateArchiveOptions()));
  fs::create_directories(folder / "dest");
  fs::create_directories(folder / "outside");
  // The descriptor refers to the folder itself and not to its name, so it stays with the folder
  // through the rename below. From then on, anything that looks up "dest" by path ends in
  // "outside".
  const korm::FileHandle dest(::open((folder / "dest").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(dest.valid());
  fs::rename(folder / "dest", folder / "held");
  fs::create_symlink(folder / "outside", folder / "dest");
  tarnex::CTKUnrar unrar;
  EXPECT_TRUE(unrar.ExtractRarFilesAt(archive, dest.get(), kPassword));
  EXPECT_EQ(testsupport::ReadFileBytes(folder / "held/a/b/new.txt"), "new");
  EXPECT_EQ(testsupport::ReadFileBytes(folder / "held/c.txt"), "c");
  EXPECT_TRUE(fs::is_empty(folder / "outside"));
}

// With /s:1 the client is started only from a program file no other user
// can change.
TEST(UpdateTrust, TheClientIsStartedOnlyFromAProgramFileNoOtherUserCanChange) {
  PasswordScope password(kPassword);
  enum class Program { kOwn, kOtherOwner, kGroupWritable, kOwnGroupWritable, kLink };
  const struct {
    const char* label;
    Program program;
    // "owned" is a marker, not message text: the full wording needs the path and the running uid,
    // known only inside the loop, where Owned() supplies it.
    const char* why;  // after the program's quoted path; null: started
  } cases[] = {
      {"own program file", Program::kOwn, nullptr},
      {"owned by another user", Program::kOtherOwner, "owned"},
      {"its group may write it", Program::kGroupWritable, "can be written by its group (mode 0775)"},
      {"the group of its own user only may write it (umask 002)", Program::kOwnGroupWritable, nullptr},
      {"a link", Program::kLink, "is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Only the cases that hand the file to another user or group need root; the others run for any
    // user.
    if ((c.program == Program::kOtherOwner || c.program == Program::kGroupWritable) && ::geteuid() != 0) continue;
    if (c.program == Program::kOwnGroupWritable && !OwnGroup()) continue;
    World w;
    // Nothing to apply: only the start is looked at.
    w.WriteArchive({{"readme.txt", "notes"}});
    ::chmod(w.client.c_str(), 0755);
    switch (c.program) {
      case Program::kOwn: break;
      case Program::kOtherOwner: ASSERT_EQ(::chown(w.client.c_str(), kNobody, kNobody), 0); break;
      case Program::kGroupWritable:
        ASSERT_EQ(::chown(w.client.c_str(), static_cast<uid_t>(-1), kNobody), 0);
        ASSERT_EQ(::chmod(w.client.c_str(), 0775), 0);
        break;
      case Program::kOwnGroupWritable:
        ASSERT_EQ(::chown(w.client.c_str(), static_cast<uid_t>(-1), *OwnGroup()), 0);
        ASSERT_EQ(::chmod(w.client.c_str(), 0775), 0);
        break;
      // The link's target is the client's own program with mode 0755, which would be accepted
      // under its own name. Being a link is thus the only reason for the refusal.
      case Program::kLink:
        fs::rename(w.client, w.clientDir + "/real.bin");
        fs::create_symlink("real.bin", w.client);
        break;
    }
    // The start is driven directly through clsMain, not through Main, so there is no exit code and
    // the recorded starts are what is checked. Parsing must come before Start, since it hands the
    // options to this object.
    tarnex::clsMain main(w.processes);
    tarnex::ParseCommandLine(w.CommandLine(), main);
    main.Start();
    if (!c.why) {
      EXPECT_EQ(w.processes.started.size(), 1u);
      continue;
    }
    EXPECT_TRUE(w.processes.started.empty());
    const std::string why = std::string(c.why) == "owned" ? Owned(w.client) : "\"" + w.client + "\" " + c.why;
    EXPECT_TRUE(HasLine(w.folder.LogMessages(), "Client not started: " + why))
        << ::testing::PrintToString(w.folder.LogMessages());
  }
}

// The archive is read only when no other user can change it (nor cut it
// short under the reading), and never through a link.
TEST(UpdateTrust, AnArchiveAnotherUserCanChangeOrALinkIsRefused) {
  PasswordScope password(kPassword);
  enum class Archive { kOtherOwner, kOtherGroupWritable, kLink };
  const struct {
    const char* label;
    Archive archive;
    const char* why;  // after the archive's quoted path
  } cases[] = {
      {"owned by another user", Archive::kOtherOwner, "owned"},
      {"a group another user is in may write it", Archive::kOtherGroupWritable,
       "can be written by its group (mode 0664)"},
      {"a link to the archive", Archive::kLink, "is a link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.archive != Archive::kLink && ::geteuid() != 0) continue;
    World w;
    w.WriteArchive(kUpdate);
    switch (c.archive) {
      case Archive::kOtherOwner: ASSERT_EQ(::chown(w.archive.c_str(), kNobody, kNobody), 0); break;
      case Archive::kOtherGroupWritable:
        ASSERT_EQ(::chown(w.archive.c_str(), static_cast<uid_t>(-1), kNobody), 0);
        ASSERT_EQ(::chmod(w.archive.c_str(), 0664), 0);
        break;
      case Archive::kLink:
        // The real archive moves out of "downloads" but keeps its owner and mode, so only the link
        // at the expected name can cause the refusal.
        fs::rename(w.archive, w.folder / "real.rar");
        fs::create_symlink(w.folder / "real.rar", w.archive);
        break;
    }
    // Taken after the case's change. Comparing it afterwards shows that neither the archive nor
    // the link standing in for it was removed.
    const std::set<std::string> before = Snapshot(w.folder.dir().path() + "/downloads");
    EXPECT_EQ(tarnex::Main(w.CommandLine(), w.processes), tarnex::kExitNothingApplied);
    const std::string why = std::string(c.why) == "owned" ? Owned(w.archive) : "\"" + w.archive + "\" " + c.why;
    const auto log = w.folder.LogMessages();
    EXPECT_TRUE(HasLine(log, "Update archive \"" + w.archive + "\" is not trusted: " + why + ": nothing is applied"))
        << ::testing::PrintToString(log);
    EXPECT_EQ(Snapshot(w.folder.dir().path() + "/downloads"), before);
    EXPECT_EQ(testsupport::ReadFileBytes(w.client), "old client");
    // Refused before the client is ended.
    EXPECT_EQ(w.processes.opens, 0);
  }
}

// The archive is deleted in the folder it was read from, and only while its
// name holds the file read: a folder swapped for a link to another folder
// with a file of that name, or another file renamed to its name, stays.
TEST(UpdateTrust, TheArchiveIsDeletedOnlyAsTheFileReadInTheFolderHeld) {
  enum class After { kNothing, kFolderSwappedForLink, kNameReplaced, kGone };
  const struct {
    const char* label;
    After after;
    tarnex::HeldArchive::Deleted deleted;
  } cases[] = {
      {"nothing changed", After::kNothing, tarnex::HeldArchive::Deleted::kDeleted},
      {"its folder swapped for a link", After::kFolderSwappedForLink, tarnex::HeldArchive::Deleted::kDeleted},
      {"another file renamed to its name", After::kNameReplaced, tarnex::HeldArchive::Deleted::kReplaced},
      {"deleted by another updater", After::kGone, tarnex::HeldArchive::Deleted::kGone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    updatertest::ProgramFolderScope folder;
    const std::string archive = folder.dir().Write("dl/update.rar", "archive");
    folder.dir().Write("victim/update.rar", "someone's");
    // The archive is opened for holding before its name or folder is disturbed. An empty Refusal()
    // confirms that it was accepted, so the later result depends only on what changes in between.
    const tarnex::HeldArchive held(archive);
    ASSERT_EQ(held.Refusal(), "");
    switch (c.after) {
      case After::kNothing: break;
      case After::kFolderSwappedForLink:
        // After these two steps the original path leads to victim/update.rar. Deleting by path
        // would remove that file; deleting in the held folder removes dl.moved/update.rar, checked
        // below.
        fs::rename(folder / "dl", folder / "dl.moved");
        fs::create_symlink(folder / "victim", folder / "dl");
        break;
      // The rename replaces the archive's name in one step, so the folder holds a file with the
      // right name that is not the one read. Delete() must report this and leave it alone.
      case After::kNameReplaced: folder.dir().Write("dl/other", "other"); fs::rename(folder / "dl/other", archive); break;
      case After::kGone: fs::remove(archive); break;
    }
    EXPECT_EQ(held.Delete(), c.deleted);
    EXPECT_EQ(testsupport::ReadFileBytes(folder / "victim/update.rar"), "someone's");
    if (c.after == After::kFolderSwappedForLink) {
      EXPECT_FALSE(fs::exists(folder / "dl.moved/update.rar"));
    }
    if (c.after == After::kNameReplaced) {
      EXPECT_EQ(testsupport::ReadFileBytes(archive), "other");
    }
  }
}

}  // namespace
