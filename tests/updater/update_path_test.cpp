// The client's path as the caller gave it: walked once from the root, a
// link on it followed only when no other user can point it elsewhere, and
// nothing looked up by that path again, whatever is renamed meanwhile.

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "tests/updater/updater_world.h"
#include "updater/cls_main.h"
#include "updater/command_line.h"
#include "updater/program_folder.h"

namespace {

namespace fs = std::filesystem;
using updatertest::kPassword;
using updatertest::kUpdate;
using updatertest::PasswordScope;
using updatertest::World;

using updatertest::kNobody;

using updatertest::HasLine;

std::string Owned() {
  return "is owned by user 65534, not by the user the updater runs as (" + std::to_string(::geteuid()) + ")";
}

// Every name below a folder (not through links), with each file's content.
std::set<std::string> Snapshot(const std::string& folder) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    std::string item = e.path().lexically_relative(folder).string();
    if (e.is_symlink()) item += " -> " + fs::read_symlink(e.path()).string();
    else if (e.is_regular_file()) item += " " + testsupport::ReadFileBytes(e.path().string());
    out.insert(item);
  }
  return out;
}

// Moves the world's client folder to `real/app` of its program folder and
// names it by `given` from then on.
void MoveClient(World& w, const std::string& given) {
  fs::create_directories(w.folder / "real");
  fs::rename(w.clientDir, w.folder / "real/app");
  w.clientDir = given;
  w.client = given + "/client.bin";
  w.processes.clientProgram = w.client;
}

TEST(UpdatePath, ALinkOnTheClientPathIsFollowedOnlyWhenNoOtherUserCanPointIt) {
  PasswordScope password(kPassword);
  enum class Way {
    kOwnLinkRelative, kOwnLinkAbsolute, kOwnLinkAsClientFolder, kOthersLink, kLinkInOthersFolder,
    kLinkInOpenFolder, kLinkThroughOpenFolder, kLinkLoop
  };
  const struct {
    const char* label;
    Way way;
    bool applied;
    bool needsRoot;
  } cases[] = {
      {"a link of ours in a trusted folder, as /home to a real folder", Way::kOwnLinkRelative, true, false},
      {"the same link with a full target", Way::kOwnLinkAbsolute, true, false},
      {"the client folder itself a link of ours", Way::kOwnLinkAsClientFolder, true, false},
      {"a link of another user pointing to a trusted folder", Way::kOthersLink, false, true},
      {"a link in a folder of another user (in a root-owned sticky folder)", Way::kLinkInOthersFolder, false, true},
      {"a link in a folder every user may write", Way::kLinkInOpenFolder, false, false},
      {"a link of ours leading through a folder every user may write", Way::kLinkThroughOpenFolder, false, false},
      {"a link leading to itself", Way::kLinkLoop, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.needsRoot && ::geteuid() != 0) continue;
    World w;
    const std::string home = w.folder / "home";
    std::string why;  // after "is not trusted: "
    switch (c.way) {
      case Way::kOwnLinkRelative:
        MoveClient(w, home + "/app");
        fs::create_symlink("real", home);
        break;
      case Way::kOwnLinkAbsolute:
        MoveClient(w, home + "/app");
        fs::create_symlink(w.folder / "real", home);
        break;
      case Way::kOwnLinkAsClientFolder:
        MoveClient(w, w.folder / "app");
        fs::create_symlink("real/app", w.folder / "app");
        break;
      case Way::kOthersLink:
        MoveClient(w, home + "/app");
        fs::create_symlink("real", home);
        ASSERT_EQ(::lchown(home.c_str(), kNobody, kNobody), 0);
        why = "\"" + home + "\" (a link) " + Owned();
        break;
      case Way::kLinkInOthersFolder: {
        const std::string shared = w.folder / "T";
        fs::create_directories(shared + "/X");
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        ASSERT_EQ(::chown((shared + "/X").c_str(), kNobody, kNobody), 0);
        MoveClient(w, shared + "/X/client");
        fs::create_symlink(w.folder / "real/app", shared + "/X/client");
        why = "\"" + shared + "/X\" " + Owned();
        break;
      }
      case Way::kLinkInOpenFolder: {
        const std::string open = w.folder / "open";
        fs::create_directories(open);
        ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
        MoveClient(w, open + "/app");
        fs::create_symlink("../real/app", open + "/app");
        why = "\"" + open + "\" can be written by every user (mode 0777)";
        break;
      }
      case Way::kLinkThroughOpenFolder: {
        const std::string open = w.folder / "pub";
        MoveClient(w, home + "/app");
        fs::create_directories(open);
        ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
        fs::rename(w.folder / "real/app", open + "/app");
        fs::create_symlink("pub", home);
        why = "\"" + open + "\" can be written by every user (mode 0777)";
        break;
      }
      case Way::kLinkLoop:
        MoveClient(w, home + "/app");
        fs::create_symlink("home", home);
        why = "\"" + home + "\": Too many levels of symbolic links";
        break;
    }
    w.WriteArchive(kUpdate);
    const std::set<std::string> before = Snapshot(w.folder.dir().path());
    const int exit = tarnex::Main(w.CommandLine(), w.processes);
    const auto log = w.folder.LogMessages();
    if (c.applied) {
      EXPECT_EQ(exit, tarnex::kExitApplied) << ::testing::PrintToString(log);
      EXPECT_EQ(testsupport::ReadFileBytes(w.client), "new client");
      EXPECT_EQ(testsupport::ReadFileBytes(w.clientDir + "/data/new.txt"), "added");
      EXPECT_FALSE(fs::exists(w.archive));
      EXPECT_EQ(w.processes.started.size(), 1u);
      continue;
    }
    EXPECT_EQ(exit, tarnex::kExitNothingApplied);
    EXPECT_TRUE(HasLine(log, "Client folder \"" + w.clientDir + "\" is not trusted: " + why + ": nothing is applied"))
        << ::testing::PrintToString(log);
    // Refused before the client is ended: nothing anywhere changed but the log.
    EXPECT_EQ(w.processes.opens, 0);
    EXPECT_TRUE(w.processes.started.empty());
    std::set<std::string> after = Snapshot(w.folder.dir().path());
    std::erase_if(after, [](const std::string& item) { return item.starts_with("ErrlogTarnex"); });
    std::erase_if(after, [](const std::string& item) { return item.starts_with("tarnex.lock"); });
    std::set<std::string> expected = before;
    std::erase_if(expected, [](const std::string& item) { return item.starts_with("tarnex.lock"); });
    EXPECT_EQ(after, expected);
  }
}

// The archive's path is walked the same way: reached through a link only
// when no other user can point that link at another archive of ours.
TEST(UpdatePath, ALinkOnTheArchivePathIsFollowedOnlyWhenNoOtherUserCanPointIt) {
  PasswordScope password(kPassword);
  const struct {
    const char* label;
    bool othersLink;
  } cases[] = {{"a link of ours", false}, {"a link of another user", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.othersLink && ::geteuid() != 0) continue;
    World w;
    w.WriteArchive(kUpdate);
    const std::string link = w.folder / "dl";
    fs::create_symlink("downloads", link);
    if (c.othersLink) {
      ASSERT_EQ(::lchown(link.c_str(), kNobody, kNobody), 0);
    }
    w.archive = link + "/update.rar";
    const int exit = tarnex::Main(w.CommandLine(), w.processes);
    const auto log = w.folder.LogMessages();
    EXPECT_EQ(exit, c.othersLink ? tarnex::kExitNothingApplied : tarnex::kExitApplied) << ::testing::PrintToString(log);
    EXPECT_EQ(fs::exists(w.folder / "downloads/update.rar"), c.othersLink);
    EXPECT_EQ(testsupport::ReadFileBytes(w.client), c.othersLink ? "old client" : "new client");
    if (c.othersLink) {
      EXPECT_TRUE(HasLine(log, "Update archive \"" + w.archive + "\" is not trusted: \"" + link + "\" (a link) " +
                                   Owned() + ": nothing is applied"))
          << ::testing::PrintToString(log);
      EXPECT_EQ(w.processes.opens, 0);
    }
  }
}

// Once the paths are walked, another user renaming things on them (a
// folder swapped for a link to a copy elsewhere, as with RENAME_EXCHANGE)
// turns no step after: the archive is read and deleted, the update moved
// and the client started in the folders the walk opened.
TEST(UpdatePath, ALinkSwappedIntoThePathAfterTheWalkLeadsNothingElsewhere) {
  PasswordScope password(kPassword);
  enum class Swapped { kClientFolder, kFolderAboveClient, kArchiveFolder, kClientFolderHoldingArchive };
  const struct {
    const char* label;
    Swapped swapped;
  } cases[] = {
      {"the client folder", Swapped::kClientFolder},
      {"a folder above the client folder", Swapped::kFolderAboveClient},
      {"the archive's folder", Swapped::kArchiveFolder},
      {"the client folder that holds the archive", Swapped::kClientFolderHoldingArchive},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    World w;
    w.WriteArchive(kUpdate);
    std::string swapped;
    switch (c.swapped) {
      case Swapped::kClientFolder: swapped = w.clientDir; break;
      case Swapped::kFolderAboveClient:
        fs::create_directories(w.folder / "apps");
        fs::rename(w.clientDir, w.folder / "apps/client");
        w.clientDir = w.folder / "apps/client";
        w.client = w.clientDir + "/client.bin";
        w.processes.clientProgram = w.client;
        swapped = w.folder / "apps";
        break;
      case Swapped::kArchiveFolder: swapped = w.folder / "downloads"; break;
      case Swapped::kClientFolderHoldingArchive:
        fs::rename(w.archive, w.clientDir + "/update.rar");
        w.archive = w.clientDir + "/update.rar";
        swapped = w.clientDir;
        break;
    }
    // A copy of what the name holds, the archive included, waits elsewhere.
    const std::string elsewhere = w.folder / "elsewhere";
    fs::copy(swapped, elsewhere, fs::copy_options::recursive);
    const std::set<std::string> elsewhereBefore = Snapshot(elsewhere);
    const std::string held = swapped + ".held";
    w.processes.onOpen = [&] {
      if (fs::exists(held)) return;
      fs::rename(swapped, held);
      fs::create_symlink(elsewhere, swapped);
    };
    const auto inHeld = [&](const std::string& path) {
      return path.starts_with(swapped + "/") ? held + path.substr(swapped.size()) : path;
    };
    EXPECT_EQ(tarnex::Main(w.CommandLine(), w.processes), tarnex::kExitApplied)
        << ::testing::PrintToString(w.folder.LogMessages());
    ASSERT_TRUE(fs::exists(held));
    EXPECT_EQ(Snapshot(elsewhere), elsewhereBefore);
    EXPECT_EQ(testsupport::ReadFileBytes(inHeld(w.client)), "new client");
    EXPECT_EQ(testsupport::ReadFileBytes(inHeld(w.clientDir + "/data/new.txt")), "added");
    EXPECT_FALSE(fs::exists(inHeld(w.archive)));
    EXPECT_EQ(w.processes.started.size(), 1u);
  }
}

// The client is started from the folder walked: a link in the folder part
// of its path is judged as on any walk, never followed blindly.
TEST(UpdatePath, TheClientIsStartedOnlyThroughLinksNoOtherUserCanPoint) {
  PasswordScope password(kPassword);
  enum class Way { kOwnLink, kOthersLink, kLinkInOpenFolder };
  const struct {
    const char* label;
    Way way;
    bool started;
    bool needsRoot;
  } cases[] = {
      {"a link of ours in a trusted folder", Way::kOwnLink, true, false},
      {"a link of another user", Way::kOthersLink, false, true},
      {"a link in a folder every user may write", Way::kLinkInOpenFolder, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.needsRoot && ::geteuid() != 0) continue;
    World w;
    w.WriteArchive({{"readme.txt", "notes"}});
    ASSERT_EQ(::chmod(w.client.c_str(), 0755), 0);
    const std::string home = w.folder / "home";
    std::string why;
    switch (c.way) {
      case Way::kOwnLink:
        MoveClient(w, home + "/app");
        fs::create_symlink("real", home);
        break;
      case Way::kOthersLink:
        MoveClient(w, home + "/app");
        fs::create_symlink("real", home);
        ASSERT_EQ(::lchown(home.c_str(), kNobody, kNobody), 0);
        why = "\"" + home + "\" (a link) " + Owned();
        break;
      case Way::kLinkInOpenFolder: {
        const std::string open = w.folder / "open";
        fs::create_directories(open);
        ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
        MoveClient(w, open + "/app");
        fs::create_symlink("../real/app", open + "/app");
        why = "\"" + open + "\" can be written by every user (mode 0777)";
        break;
      }
    }
    tarnex::clsMain main(w.processes);
    tarnex::ParseCommandLine(w.CommandLine(), main);
    main.Start();
    if (c.started) {
      EXPECT_EQ(w.processes.started, std::vector<std::string>{w.client + " /i:777"});
      continue;
    }
    EXPECT_TRUE(w.processes.started.empty());
    EXPECT_TRUE(HasLine(w.folder.LogMessages(), "Client not started: " + why))
        << ::testing::PrintToString(w.folder.LogMessages());
  }
}

// The users of the machine (their ids and primary groups).
std::vector<std::pair<uid_t, gid_t>> Users() {
  std::vector<std::pair<uid_t, gid_t>> users;
  ::setpwent();
  while (const struct passwd* user = ::getpwent()) users.emplace_back(user->pw_uid, user->pw_gid);
  ::endpwent();
  return users;
}

// Whether the user's primary group holds no one else (as umask 002 setups
// have).
bool GroupOfTheirOwn(uid_t uid, gid_t gid) {
  const struct group* group = ::getgrgid(gid);
  if (!group || (group->gr_mem && group->gr_mem[0])) return false;
  const auto users = Users();
  return std::none_of(users.begin(), users.end(), [&](const auto& other) {
    return other.second == gid && other.first != uid;
  });
}

// A user other than root and nobody with a group of their own, to run as
// when the tests run as root.
std::optional<std::pair<uid_t, gid_t>> OrdinaryUser() {
  for (const auto& [uid, gid] : Users())
    if (uid != 0 && uid != kNobody && GroupOfTheirOwn(uid, gid)) return std::make_pair(uid, gid);
  return std::nullopt;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// An ordinary user updates a client in their home folder, reached through
// root's link as /home often is, with the modes their umask gives: run as
// another user in a child process when the tests run as root.
TEST(UpdatePath, AnOrdinaryUsersUpdateInAHomeFolderApplies) {
  PasswordScope password(kPassword);
  std::optional<std::pair<uid_t, gid_t>> user;
  if (::geteuid() == 0) {
    user = OrdinaryUser();
    if (!user) GTEST_SKIP() << "no user with a group of their own to run as";
  }
  const uid_t uid = user ? user->first : ::geteuid();
  const gid_t gid = user ? user->second : ::getegid();
  for (const mode_t mask : {mode_t{022}, mode_t{002}}) {
    SCOPED_TRACE(mask);
    if (mask == 002 && !GroupOfTheirOwn(uid, gid)) continue;
    testsupport::TempDir base;
    // Root's folders above the home folder; /home a link of root's.
    ASSERT_EQ(::chmod(base.path().c_str(), 0755), 0);
    const std::string own = base / "real/user";
    fs::create_directories(own);
    ASSERT_EQ(::chown(own.c_str(), uid, gid), 0);
    ASSERT_EQ(::chmod(own.c_str(), 0777 & ~mask), 0);
    // Root's folder of homes may be searched but not listed by others.
    ASSERT_EQ(::chmod((base / "real").c_str(), 0711), 0);
    fs::create_symlink("real", base / "home");
    const std::string home = base / "home/user";
    const std::string archive = testsupport::WriteRar5Archive(kUpdate, updatertest::UpdateArchiveOptions());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (user && (::setgroups(1, &gid) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(100);
      ::umask(mask);
      WriteFile(home + "/app/client.bin", "old client");
      WriteFile(home + "/app/data/keep.txt", "kept");
      WriteFile(home + "/downloads/update.rar", archive);
      fs::create_directories(home + "/tarnex");
      tarnex::SetProgramFolder(home + "/tarnex");
      testsupport::FakeClock clock;
      testsupport::ScopedClock scope{clock};
      updatertest::FakeProcesses processes{clock};
      const int exit = tarnex::Main(
          "/i:4242 /p:" + home + "/app/client.bin /r:" + home + "/downloads/update.rar /s:0", processes);
      ::_exit(exit);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), tarnex::kExitApplied);
    EXPECT_EQ(testsupport::ReadFileBytes(own + "/app/client.bin"), "new client");
    EXPECT_EQ(testsupport::ReadFileBytes(own + "/app/data/new.txt"), "added");
    EXPECT_EQ(testsupport::ReadFileBytes(own + "/app/data/keep.txt"), "kept");
    EXPECT_FALSE(fs::exists(own + "/downloads/update.rar"));
  }
}

}  // namespace
