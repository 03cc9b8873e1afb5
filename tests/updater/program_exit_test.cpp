// The program's answer to whoever starts it: a usage text for help, and an
// exit status that is 0 only when the update was applied.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "tests/updater/updater_world.h"
#include "updater/command_line.h"
#include "updater/single_instance.h"

namespace {

namespace fs = std::filesystem;
using updatertest::kPassword;
using updatertest::kUpdate;
using updatertest::PasswordScope;
using updatertest::World;

TEST(ProgramExit, HelpPrintsTheUsageAndStartsNothing) {
  for (const std::string line : {"--help", "-h", "/r:/tmp/u.rar --help"}) {
    SCOPED_TRACE(line);
    World w;
    w.WriteArchive(kUpdate);
    ::testing::internal::CaptureStdout();
    const int exit = tarnex::Main(line, w.processes);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(exit, 0);
    EXPECT_EQ(out.rfind("Usage: tarnex /i:", 0), 0u) << out;
    EXPECT_FALSE(fs::exists(tarnex::UpdaterLockFile()));
    EXPECT_TRUE(w.folder.LogMessages().empty());
    EXPECT_TRUE(fs::exists(w.archive));
  }
}

TEST(ProgramExit, NonZeroWheneverNothingWasApplied) {
  const struct {
    const char* label;
    const char* password;
    std::function<std::string(World&)> prepare;  // gives the command line
    int exit;
    std::string logLine;  // one of the log's lines
  } cases[] = {
      {"applied", kPassword, [](World& w) { w.WriteArchive(kUpdate); return w.CommandLine("0"); }, 0,
       "Finish Update"},
      {"missing archive", kPassword, [](World& w) { return w.CommandLine("0"); }, 1,
       "Update archive not found: \""},
      {"not a RAR archive", kPassword, [](World& w) { w.WriteArchiveBytes("PK\x03\x04 no rar"); return w.CommandLine("0"); },
       1, "File is not RAR archive"},
      {"wrong password", "another", [](World& w) { w.WriteArchive(kUpdate); return w.CommandLine("0"); }, 1,
       "Wrong password"},
      {"an archive without files", kPassword, [](World& w) { w.WriteArchive({}); return w.CommandLine("0"); }, 1,
       "The archive holds no files: \""},
      {"id not a number", kPassword, [](World& w) { w.WriteArchive(kUpdate); return "/i:abc /r:" + w.archive; }, 1,
       "Error Number: 13"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    PasswordScope password(c.password);
    World w;
    const std::string line = c.prepare(w);
    EXPECT_EQ(tarnex::Main(line, w.processes), c.exit);
    const auto log = w.folder.LogMessages();
    EXPECT_NE(std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(c.logLine, 0) == 0; }),
              log.end())
        << ::testing::PrintToString(log);
  }
  // A second updater does nothing: nothing applied either.
  PasswordScope password(kPassword);
  World w;
  w.WriteArchive(kUpdate);
  const tarnex::SingleInstance first(tarnex::UpdaterLockFile());
  ASSERT_TRUE(first.Acquired());
  EXPECT_EQ(tarnex::Main(w.CommandLine("0"), w.processes), tarnex::kExitNothingApplied);
}

// The program itself, copied into a folder of its own (its program folder
// is where its file lies).
TEST(ProgramExit, TheProgramAnswersHelpAndFailsWithoutAnArchive) {
  testsupport::TempDir dir;
  const fs::path program = dir / "tarnex";
  fs::copy_file(TARNEX_PROGRAM, program);
  const auto run = [&](const std::string& arguments) {
    const std::string command = program.string() + " " + arguments + " >" + (dir / "out.txt") + " 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(run("--help"), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "out.txt").rfind("Usage: tarnex", 0), 0u);
  EXPECT_FALSE(fs::exists(dir / "tarnex.lock"));
  size_t logs = 0;
  const auto countLogs = [&] {
    logs = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) logs += e.path().filename().string().starts_with("Errlog");
    return logs;
  };
  EXPECT_EQ(countLogs(), 0u);

  EXPECT_EQ(run("/r:" + (dir / "missing.rar")), 1);
  EXPECT_EQ(countLogs(), 1u);
  dir.Write("update.rar", "not an archive at all");
  EXPECT_EQ(run("/p:" + (dir / "client/client.bin") + " /r:" + (dir / "update.rar")), 1);
  EXPECT_TRUE(fs::exists(dir / "update.rar"));
}

}  // namespace
