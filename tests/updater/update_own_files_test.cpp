// No archive replaces what decides whether the next one is trusted: the
// updater's program, password file, lock and logs, when the client lives
// beside the updater; nor puts an item where the updater makes names of
// its own (its scratch folder, the private copy of an archive read through
// sudo or pkexec where the file system offers no unnamed file), which
// would keep every later update from being made.

#include <gtest/gtest.h>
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
using testsupport::RarTestEntry;
using updatertest::Asked;
using updatertest::AskedScope;
using updatertest::kPassword;
using updatertest::PasswordScope;
using updatertest::World;

// With the client beside the updater, an entry naming the updater's program,
// password file, lock, a log or a name the updater makes in its folder (as
// a file or a folder, in any letter case) fails the whole archive, made
// with the password though it is, and the log names it. In another client
// folder such names are the client's own.
TEST(UpdateOwnFiles, AnEntryNamingTheUpdatersOwnFileChangesNothing) {
  PasswordScope password(kPassword);
  const struct {
    const char* name;
    bool folder;
  } entries[] = {
      {"tarnex", false},       {"tarnex.password", false},          {"tarnex.lock", false},
      {"tarnex.lock", true},   {"ErrlogTarnex20260101.log", false}, {"TARNEX.PASSWORD", false},
      {".tarnex-archive", true}, {".tarnex-archive", false},        {".TARNEX-Archive", true},
      {"update", true},
  };
  for (const Asked asked : updatertest::Flows()) {
    for (const auto& e : entries) {
      for (const bool beside : {true, false}) {
        if (!beside && asked != Asked::kDirectly) continue;
        SCOPED_TRACE(std::string(e.name) + (e.folder ? " as a folder" : "") +
                     (beside ? ", client beside the updater" : ", client elsewhere") +
                     updatertest::Through(asked));
        World w;
        if (beside) updatertest::ClientOfTheUserWhoAsks(w);
        const std::string tool = w.folder.dir().Write("tarnex", "the updater");
        std::vector<RarTestEntry> update = {{"client.bin", "new client"}};
        update.push_back({e.name, e.folder ? "" : "the archive's words\n", e.folder});
        w.WriteArchive(update);
        if (asked != Asked::kDirectly) updatertest::AsTheUserDownloadedIt(w);
        const std::string before = testsupport::ReadFileBytes(w.client);
        const AskedScope scope(asked);
        const int exit = tarnex::Main(w.CommandLine("0"), w.processes);
        const auto log = w.folder.LogMessages();
        if (!beside) {
          EXPECT_EQ(exit, tarnex::kExitApplied) << ::testing::PrintToString(log);
          EXPECT_TRUE(fs::exists(w.clientDir + "/" + e.name));
          continue;
        }
        EXPECT_EQ(exit, tarnex::kExitNothingApplied);
        EXPECT_EQ(testsupport::ReadFileBytes(w.client), before);
        EXPECT_EQ(testsupport::ReadFileBytes(tool), "the updater");
        if (asked != Asked::kDirectly) {
          EXPECT_EQ(testsupport::ReadFileBytes(w.folder / "tarnex.password"), std::string(kPassword) + "\n");
        }
        EXPECT_TRUE(fs::exists(w.archive));
        const std::string says =
            std::string("Archive entry names the updater's own file, which no archive replaces: \"") + e.name + "\"";
        EXPECT_TRUE(updatertest::HasLineStartingWith(log, says))
            << ::testing::PrintToString(log);
      }
    }
  }
}

}  // namespace
