// Where the update's files go: only into the client's folder, never through
// a link standing in it, and never into the updater's own scratch folder.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/updater/updater_world.h"
#include "updater/command_line.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RarTestEntry;
using updatertest::kPassword;
using updatertest::PasswordScope;
using updatertest::World;

using updatertest::HasLine;

// The updater beside the client, as installed: the scratch folder "Update"
// lies in the client's folder, where an archive entry of that name would be
// moved into the scratch folder itself and deleted with it.
TEST(UpdatePlacement, AnArchiveEntryNamingTheScratchFolderIsRefusedAndTheArchiveKept) {
  PasswordScope password(kPassword);
  const struct {
    const char* label;
    std::vector<RarTestEntry> entries;
    bool applied;
  } cases[] = {
      {"scratch folder named", {{"client.bin", "new client"}, {"Update", "", true}, {"Update/notes.txt", "notes"}}, false},
      {"scratch folder named as a file", {{"client.bin", "new client"}, {"Update", "a file"}}, false},
      {"scratch folder not named", {{"client.bin", "new client"}, {"Updates/notes.txt", "notes"}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    World w;
    const std::string client = w.folder.dir().Write("client.bin", "old client");
    w.processes.clientProgram = client;
    w.WriteArchive(c.entries);
    const int exit = tarnex::Main("/p:" + client + " /r:" + w.archive, w.processes);
    EXPECT_EQ(exit, c.applied ? tarnex::kExitApplied : tarnex::kExitNothingApplied);
    EXPECT_EQ(fs::exists(w.archive), !c.applied);
    EXPECT_EQ(testsupport::ReadFileBytes(client), c.applied ? "new client" : "old client");
    EXPECT_FALSE(fs::exists(w.folder / "Update"));
    if (c.applied) {
      EXPECT_EQ(testsupport::ReadFileBytes(w.folder / "Updates/notes.txt"), "notes");
    } else {
      EXPECT_TRUE(HasLine(w.folder.LogMessages(), "Archive entry names the scratch folder: \"Update\""));
    }
  }
}

TEST(UpdatePlacement, AClientFolderInsideTheScratchFolderIsRefusedAndNotDeleted) {
  PasswordScope password(kPassword);
  World w;
  const std::string client = w.folder.dir().Write("Update/app/client.bin", "old client");
  w.WriteArchive(updatertest::kUpdate);
  EXPECT_EQ(tarnex::Main("/p:" + client + " /r:" + w.archive, w.processes), tarnex::kExitNothingApplied);
  EXPECT_EQ(testsupport::ReadFileBytes(client), "old client");
  EXPECT_TRUE(fs::exists(w.archive));
  EXPECT_TRUE(HasLine(w.folder.LogMessages(), "Client folder lies in the scratch folder: \"" + w.folder / "Update/app\""));
}

// Every redirection record of RAR 5 (links, junctions, hard links, file
// copies) is refused as a link, named as what it is: nothing applied, the
// archive kept.
TEST(UpdatePlacement, EveryRedirectionRecordIsRefusedAsALink) {
  PasswordScope password(kPassword);
  const struct {
    const char* label;
    int type;
    bool directory;
    std::string kind;
  } cases[] = {
      {"unix link", 1, false, "a symbolic link"},
      {"windows link", 2, false, "a Windows symbolic link"},
      {"junction", 3, false, "a junction"},
      {"junction folder", 3, true, "a junction"},
      {"hard link", 4, false, "a hard link"},
      {"file copy", 5, false, "a file copy (a link to another entry)"},
      {"unknown type", 9, false, "a link of unknown type 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    World w;
    RarTestEntry redirected{"lib", "", c.directory};
    redirected.redirection = c.type;
    redirected.target = c.type == 3 ? "/etc" : "client.bin";
    w.WriteArchive({{"client.bin", "new client"}, redirected});
    EXPECT_EQ(tarnex::Main("/p:" + w.client + " /r:" + w.archive, w.processes), tarnex::kExitNothingApplied);
    EXPECT_TRUE(fs::exists(w.archive));
    EXPECT_FALSE(fs::exists(fs::symlink_status(w.clientDir + "/lib")));
    EXPECT_EQ(testsupport::ReadFileBytes(w.client), "old client");
    EXPECT_TRUE(HasLine(w.folder.LogMessages(),
                        "File create error: the entry is " + c.kind + " to \"" + redirected.target + "\": \"lib\""))
        << ::testing::PrintToString(w.folder.LogMessages());
  }
}

// A link in the client's folder is never gone through: a link to a folder
// where the update has a folder stops the move; a link where the update has
// a file is replaced by the file.
TEST(UpdatePlacement, TheMoveNeverFollowsALinkInTheClientFolder) {
  PasswordScope password(kPassword);
  const struct {
    const char* label;
    const char* link;    // in the client's folder
    const char* points;  // relative to it
    std::vector<RarTestEntry> entries;
    bool applied;
  } cases[] = {
      {"folder link", "lib", "../outside", {{"lib", "", true}, {"lib/x", "update"}}, false},
      {"file link", "app.cfg", "../outside/app.cfg", {{"app.cfg", "update"}}, true},
      {"folder link, file entry", "lib", "../outside", {{"lib", "update"}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    World w;
    w.folder.dir().Write("outside/app.cfg", "outside");
    fs::create_symlink(c.points, w.clientDir + "/" + c.link);
    w.WriteArchive(c.entries);
    const int exit = tarnex::Main("/p:" + w.client + " /r:" + w.archive, w.processes);
    EXPECT_EQ(exit, c.applied ? tarnex::kExitApplied : tarnex::kExitNothingApplied);
    EXPECT_EQ(fs::exists(w.archive), !c.applied);
    // Nothing went where the link points.
    EXPECT_FALSE(fs::exists(w.folder / "outside/x"));
    EXPECT_EQ(testsupport::ReadFileBytes(w.folder / "outside/app.cfg"), "outside");
    const fs::path at = w.clientDir + "/" + c.link;
    EXPECT_EQ(fs::is_symlink(at), !c.applied);
    if (c.applied) {
      EXPECT_EQ(testsupport::ReadFileBytes(at.string()), "update");
    }
  }
}

}  // namespace

namespace {

// An archive the run itself would delete or replace: one in the scratch
// folder (cleared before the archive is read) is refused before anything is
// cleared; one in the client's folder whose update ships a file of its name
// leaves that file in place, never deleting it as the archive.
TEST(UpdatePlacement, OnlyTheArchiveReadIsEverDeleted) {
  PasswordScope password(kPassword);
  const struct {
    const char* label;
    const char* archiveAt;  // below the program folder
    std::vector<RarTestEntry> entries;
    bool applied;
    const char* logged;  // a log line, the archive's path following in quotes
    const char* leftAtArchive;
  } cases[] = {
      {"in the scratch folder", "Update/update.rar", updatertest::kUpdate, false,
       "Update archive lies in the scratch folder: ", nullptr},
      {"in the client folder, shipping a file of its name", "client/update.rar",
       {{"client.bin", "new client"}, {"update.rar", "shipped"}}, true,
       "Update archive replaced by a file of the update, which stays: ", "shipped"},
      {"in the client folder", "client/update.rar", updatertest::kUpdate, true, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    World w;
    w.archive = w.folder / c.archiveAt;
    w.folder.dir().Write(c.archiveAt, testsupport::WriteRar5Archive(c.entries, updatertest::UpdateArchiveOptions()));
    const int exit = tarnex::Main("/p:" + w.client + " /r:" + w.archive, w.processes);
    const auto log = w.folder.LogMessages();
    EXPECT_EQ(exit, c.applied ? tarnex::kExitApplied : tarnex::kExitNothingApplied) << ::testing::PrintToString(log);
    EXPECT_EQ(testsupport::ReadFileBytes(w.client), c.applied ? "new client" : "old client");
    if (c.logged) {
      EXPECT_TRUE(HasLine(log, c.logged + ("\"" + w.archive + "\""))) << ::testing::PrintToString(log);
    }
    if (c.leftAtArchive) {
      EXPECT_EQ(testsupport::ReadFileBytes(w.archive), c.leftAtArchive);
    } else {
      EXPECT_EQ(fs::exists(w.archive), !c.applied);
    }
  }
}

// The client's program lives in its folder: a folder that is not there is
// never made, and nothing is applied.
TEST(UpdatePlacement, AClientFolderThatDoesNotExistIsRefused) {
  PasswordScope password(kPassword);
  const struct {
    const char* label;
    const char* folder;  // below the program folder
  } cases[] = {{"missing", "nowhere"}, {"missing below a missing folder", "nowhere/deeper"},
               {"a file", "client/client.bin"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    World w;
    w.WriteArchive(updatertest::kUpdate);
    const std::string folder = w.folder / c.folder;
    const bool wasFile = fs::is_regular_file(folder);
    EXPECT_EQ(tarnex::Main("/p:" + folder + "/client.bin /r:" + w.archive, w.processes), tarnex::kExitNothingApplied);
    EXPECT_EQ(fs::is_regular_file(folder), wasFile);
    EXPECT_FALSE(fs::exists(w.folder / "nowhere"));
    EXPECT_TRUE(fs::exists(w.archive));
    EXPECT_EQ(testsupport::ReadFileBytes(w.client), "old client");
    EXPECT_TRUE(HasLine(w.folder.LogMessages(), "Client program folder is not an existing folder: \"" + folder + "\""))
        << ::testing::PrintToString(w.folder.LogMessages());
  }
}

}  // namespace
