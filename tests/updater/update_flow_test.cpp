// The whole update run: command line, single instance, ending the client,
// extraction, the move with its retries, the restart and the log.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "tests/support/fake_clock.h"
#include "tests/support/rar_writer.h"
#include "tests/updater/updater_world.h"
#include "updater/cls_main.h"
#include "updater/command_line.h"
#include "updater/single_instance.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FakeClock;
using testsupport::ScopedClock;
using updatertest::FakeProcesses;
using updatertest::kPassword;
using updatertest::kUpdate;
using updatertest::PasswordScope;
using updatertest::ProgramFolderScope;
using updatertest::World;

// Runs Main end to end against fake processes. PasswordScope comes before Main because extraction
// looks the password up outside the command line. The three file checks cover the three outcomes
// of a merge: client.bin is overwritten, data/new.txt is added, and data/keep.txt, which the
// archive does not hold, is left alone.
TEST(UpdateFlow, AppliesTheArchiveDeletesItAndRestartsTheClientWithOwnId) {
  PasswordScope password(kPassword);
  World w;
  w.WriteArchive(kUpdate);
  tarnex::Main(w.CommandLine(), w.processes);
  EXPECT_EQ(testsupport::ReadFileBytes(w.client), "new client");
  EXPECT_EQ(testsupport::ReadFileBytes(w.clientDir + "/data/new.txt"), "added");
  EXPECT_EQ(testsupport::ReadFileBytes(w.clientDir + "/data/keep.txt"), "kept");
  EXPECT_FALSE(std::filesystem::exists(w.archive));
  EXPECT_FALSE(std::filesystem::exists(w.folder / "Update"));
  // Comparing the whole vector also pins that the client is started exactly once, with its path
  // and the id joined into one command line.
  EXPECT_EQ(w.processes.started, std::vector<std::string>{w.client + " /i:777"});
  // The full comparison fixes the order as well as the text: extraction lines come before the
  // move, and nothing stands between them. Sizes are those of the contents, so "new client" gives
  // 10 and "added" gives 5, while the folder gets its own line with 0. The run ends with an empty
  // message.
  const std::vector<std::string> log = {"Begin Update...",
                                        "Extracting client.bin,Size:10 Bytes",
                                        "Extracting data,Size:0 Bytes",
                                        "Extracting data/new.txt,Size:5 Bytes",
                                        "Moving the update into the client folder: \"" + w.clientDir + "\"",
                                        "Finish Update",
                                        ""};
  EXPECT_EQ(w.folder.LogMessages(), log);
}

// One way for extraction to fail: the password the updater is given, what the archive holds, and
// the log line that must result.
struct FailureCase {
  std::string label;
  // Null means that no password is set at all, which has to give another message than a wrong
  // password does.
  const char* settingPassword;
  std::vector<testsupport::RarTestEntry> entries;
  // Compared as a prefix, so a case can stop before text that depends on the run, such as the path
  // after "or write ".
  std::string expectedLogLine;
  size_t cutOff = 0;  // bytes cut off the archive's end
  // GoogleTest finds this overload by argument-dependent lookup and prints the label instead of
  // the raw bytes of the struct.
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }
};

class FailedExtraction : public ::testing::TestWithParam<FailureCase> {};

// Each case ends the same way whatever broke the extraction: the client stays old, even where the
// first entries of the archive were good, and it is started again all the same.
TEST_P(FailedExtraction, MovesNothingKeepsTheArchiveRemovesScratchAndStillRestarts) {
  const FailureCase& c = GetParam();
  PasswordScope password(c.settingPassword);
  World w;
  w.WriteArchive(c.entries);
  // Shortening happens after writing, so the archive is complete up to the cut. With cutOff 8 only
  // the last 8 bytes go and every file's data is still there, yet the run must count as failed.
  if (c.cutOff) std::filesystem::resize_file(w.archive, std::filesystem::file_size(w.archive) - c.cutOff);
  // A file from an earlier run already lies in the scratch folder, so the check that Update is
  // gone covers old contents as well as those of this run.
  w.folder.dir().Write("Update/leftover.txt", "from a crashed run");
  tarnex::Main(w.CommandLine(), w.processes);
  EXPECT_EQ(testsupport::ReadFileBytes(w.client), "old client");
  EXPECT_FALSE(std::filesystem::exists(w.clientDir + "/data/new.txt"));
  EXPECT_TRUE(std::filesystem::exists(w.archive));
  EXPECT_FALSE(std::filesystem::exists(w.folder / "Update"));
  // The entry "../escaped.txt" taken from the scratch folder Update would land here, one level up.
  EXPECT_FALSE(std::filesystem::exists(w.folder / "escaped.txt"));
  EXPECT_EQ(w.processes.started.size(), 1u);
  const auto log = w.folder.LogMessages();
  // rfind with position 0 matches only at the start of the line, which makes this a prefix test.
  const auto found = std::find_if(log.begin(), log.end(),
                                  [&](const std::string& line) { return line.rfind(c.expectedLogLine, 0) == 0; });
  EXPECT_NE(found, log.end()) << ::testing::PrintToString(log);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedExtraction,
    ::testing::Values(
        // Encrypted headers tell a wrong password by their check value.
        FailureCase{"wrong_password", "another password", kUpdate, "Wrong password"},
        FailureCase{"no_password_setting", nullptr, kUpdate,
                    "No archive password is set: set TARNEX_ARCHIVE_PASSWORD or write "},
        FailureCase{"hostile_entry", kPassword,
                    {{"client.bin", "new client"}, {"data/new.txt", "added"}, {"../escaped.txt", "outside"}},
                    "File create error"},
        FailureCase{"absolute_entry", kPassword,
                    {{"client.bin", "new client"}, {"/tmp/escaped.txt", "outside"}}, "File create error"},
        // Cut exactly before the end-of-archive block (8 bytes as written).
        FailureCase{"cut_before_end_block", kPassword, kUpdate, "Archive header broken", 8}),
    [](const auto& info) { return info.param.label; });

// The client path is judged before the archive is unpacked: the expected log goes from "Begin
// Update..." to the refusal and then to "Finish Update", with no extraction line between them.
TEST(UpdateFlow, AClientPathThatNamesNoProgramInAFolderIsRefusedAndNothingIsApplied) {
  PasswordScope password(kPassword);
  // In these cases a value that does not begin with a slash gets this refusal, the empty one
  // included. Values that do begin with one get the other refusal, when what they lead to is a
  // folder or a file directly in the root.
  const std::string notFull = "Client program path is not a full path: \"";
  const std::string noFile = "Client program path names no program file in a folder: \"";
  const struct {
    const char* label;
    std::string program;  // "/p:" value; <client> stands for the client's folder
    std::string refusal;
  } cases[] = {{"empty", "", notFull},
               {"bare name", "client.bin", notFull},
               {"relative folder", "client/client.bin", notFull},
               {"file in the root", "/tarnex-test-client.bin", noFile},
               {"file in the root, doubled slash", "//tarnex-test-client.bin", noFile},
               {"folder without a file", "<client>/", noFile},
               {"parent folder entry", "<client>/..", noFile},
               {"root reached through a parent entry", "/opt/../tarnex-test-client.bin", noFile},
               {"root reached through many parent entries",
                "<client>/../../../../../../../../../../../../../../../../tarnex-test-client.bin", noFile},
               {"current folder entry", "<client>/client.bin/.", noFile}};
  for (const auto& c : cases) {
    World w;
    w.WriteArchive(kUpdate);
    std::string program = c.program;
    // The placeholder is 8 characters long, so substr(8) keeps the rest: "<client>/.." becomes the
    // client's folder followed by "/..".
    if (program.starts_with("<client>")) program = w.clientDir + program.substr(8);
    // The current folder is the test's own, so a faulty move stays inside it.
    const auto previous = std::filesystem::current_path();
    // From here the bare name "client.bin" would find the real client, so that case shows that a
    // relative path is refused even when it leads to an existing file.
    std::filesystem::current_path(w.folder.dir() / "client");
    const int exit = tarnex::Main("/p:" + program + " /r:" + w.archive + " /s:1", w.processes);
    // The current folder belongs to the whole process, so it is put back before the checks and
    // does not carry over into the next case or test.
    std::filesystem::current_path(previous);
    EXPECT_EQ(exit, tarnex::kExitNothingApplied) << c.label;
    EXPECT_TRUE(std::filesystem::exists(w.archive)) << c.label;
    EXPECT_EQ(testsupport::ReadFileBytes(w.client), "old client") << c.label;
    EXPECT_FALSE(std::filesystem::exists(w.clientDir + "/data/new.txt")) << c.label;
    // This is where "client/client.bin" would lead when taken from the current folder set above.
    EXPECT_FALSE(std::filesystem::exists(w.clientDir + "/client/client.bin")) << c.label;
    EXPECT_FALSE(std::filesystem::exists("/tarnex-test-client.bin")) << c.label;
    EXPECT_FALSE(std::filesystem::exists(w.folder / "Update")) << c.label;
    // The refusal quotes the path as it was given on the command line, with its dot entries and
    // doubled slashes, not the resolved form.
    const std::vector<std::string> log = {"Begin Update...", c.refusal + program + "\"", "Finish Update", ""};
    EXPECT_EQ(w.folder.LogMessages(), log) << c.label;
  }
}

// The counterpart of the refusals above: "." and ".." are no ground for refusal in themselves.
// This path resolves to client.bin in the client's folder, so the update is applied there.
TEST(UpdateFlow, DotEntriesInTheClientPathLeadToTheFolderTheyName) {
  PasswordScope password(kPassword);
  World w;
  w.WriteArchive(kUpdate);
  const std::string program = w.clientDir + "/../client/./client.bin";
  EXPECT_EQ(tarnex::Main("/p:" + program + " /r:" + w.archive, w.processes), tarnex::kExitApplied);
  EXPECT_EQ(testsupport::ReadFileBytes(w.client), "new client");
  EXPECT_EQ(testsupport::ReadFileBytes(w.clientDir + "/data/new.txt"), "added");
}

TEST(UpdateFlow, MissingArchiveIsLoggedAndNothingElseHappensEvenWithRestart) {
  PasswordScope password(kPassword);
  World w;
  // The second row: a path with a blank is cut at the blank.
  const std::string cut = w.folder / "my";
  // Both rows share one World, so the log grows from run to run and back() is the line of the
  // latest run. In the second row the operator / binds tighter than +, so the path is built before
  // the text around it is joined.
  for (const auto& [line, missing] :
       {std::pair{w.CommandLine(), w.archive},
        std::pair{"/i:4242 /p:" + w.client + " /r:" + w.folder / "my update.rar" + " /s:1", cut}}) {
    EXPECT_EQ(tarnex::Main(line, w.processes), tarnex::kExitNothingApplied);
    EXPECT_EQ(w.folder.LogMessages().back(), "Update archive not found: \"" + missing + "\"");
  }
  // The second row names a client process with /i:4242, and still no process is opened: the
  // archive is looked for before the client is touched.
  EXPECT_EQ(w.processes.opens, 0);
  EXPECT_TRUE(w.processes.started.empty());
  // Two runs, one line each, so a run without an archive does not even write "Begin Update...".
  EXPECT_EQ(w.folder.LogMessages().size(), 2u);
}

// A client's behaviour and what ending it should cost, counted in process opens, terminations and
// time on the test's clock.
struct EndClientCase {
  std::string label;
  // Zero means the client has already ended; no value means it never ends by itself.
  std::optional<std::chrono::milliseconds> clientEndsAfter;
  // The whole token with its key, so that an empty string leaves the id out of the command line.
  std::string commandPid;
  int expectedOpens;
  int expectedTerminations;
  std::chrono::milliseconds expectedWait;
  friend void PrintTo(const EndClientCase& c, std::ostream* os) { *os << c.label; }
};

class EndClient : public ::testing::TestWithParam<EndClientCase> {};

// There are ten passes, with a pause of 200 ms after a pass that finds the client running. A
// client ending after 500 ms is seen at 0, 200 and 400 and gone at 600, hence 600 ms. One that
// never ends takes nine pauses, 1800 ms, and is terminated in the tenth pass. Once the client is
// gone, the remaining passes still open the process but do not wait, so opens stays at 10.
TEST_P(EndClient, WaitsInPassesOf200MsAndTerminatesOnlyInTheLastPass) {
  const EndClientCase& c = GetParam();
  PasswordScope password(kPassword);
  World w;
  // The archive has to exist, since a run without one stops before it opens any process.
  w.WriteArchive(kUpdate);
  w.processes.clientEndsAfter = c.clientEndsAfter;
  const auto before = w.clock.Now();
  // ParseCommandLine stores the values in the object and Update works from them, so the parsing
  // has to come first.
  tarnex::clsMain main(w.processes);
  tarnex::ParseCommandLine(c.commandPid + " /p:" + w.client + " /r:" + w.archive, main);
  main.Update();
  EXPECT_EQ(w.processes.opens, c.expectedOpens);
  EXPECT_EQ(w.processes.terminations, c.expectedTerminations);
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(w.clock.Now() - before), c.expectedWait);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndClient,
    ::testing::Values(EndClientCase{"already_ended", 0ms, "/i:4242", 10, 0, 0ms},
                      EndClientCase{"ends_after_500ms", 500ms, "/i:4242", 10, 0, 600ms},
                      EndClientCase{"never_ends", std::nullopt, "/i:4242", 10, 1, 1800ms},
                      EndClientCase{"another_pid", std::nullopt, "/i:99", 10, 0, 0ms},
                      EndClientCase{"no_pid", std::nullopt, "", 0, 0, 0ms}),
    [](const auto& info) { return info.param.label; });

// The values expected after parsing; 0 and empty strings mean that the line did not set them.
struct CommandLineCase {
  std::string line;
  int32_t pid;
  std::string program;
  std::string archive;
  std::string restart;
};

TEST(CommandLine, KeysAreCaseSensitiveAndTheLaterTokenWins) {
  // A key counts only at the start of a token, so "x/i:5" sets nothing, and neither does the
  // unknown "/q:1" or the capital "/I:1234". Runs of blanks separate tokens like a single one. The
  // restart value is kept as text: "true" and "01" come through unchanged and are judged later.
  const std::vector<CommandLineCase> cases = {
      {"", 0, "", "", ""},
      {"/I:1234", 0, "", "", ""},
      {"/i:1234 /i:99", 99, "", "", ""},
      {"  /p:/opt/c/client   /r:/tmp/u.rar  /s:true ", 0, "/opt/c/client", "/tmp/u.rar", "true"},
      {"/r:/tmp/my update.rar", 0, "", "/tmp/my", ""},
      {"x/i:5 /s:01 /q:1", 0, "", "", "01"},
  };
  for (const auto& c : cases) {
    tarnex::clsMain main;
    tarnex::ParseCommandLine(c.line, main);
    EXPECT_EQ(main.ClientProcessID(), c.pid) << c.line;
    EXPECT_EQ(main.ClientProcessPath(), c.program) << c.line;
    EXPECT_EQ(main.CompressFileName(), c.archive) << c.line;
    EXPECT_EQ(main.StartMainProgram(), c.restart) << c.line;
  }
}

// The flag is compared as text, so "01" does not count as 1. The last value shows that the same
// setup does restart, which gives the zeros before it their meaning.
TEST(CommandLine, OnlyTheFlagOneRestarts) {
  PasswordScope password(kPassword);
  for (const std::string flag : {"true", "01", "", "1"}) {
    World w;
    w.WriteArchive(kUpdate);
    tarnex::Main(w.CommandLine(flag), w.processes);
    EXPECT_EQ(w.processes.started.size(), flag == "1" ? 1u : 0u) << flag;
  }
}

TEST(CommandLine, ANonNumericIdIsLoggedAsTypeMismatchAndNothingElseHappens) {
  PasswordScope password(kPassword);
  World w;
  w.WriteArchive(kUpdate);
  // The archive exists and its token stands before the bad id, so only the failed conversion can
  // stop this run. It stops before the update begins: the log holds the two error lines and
  // nothing else.
  tarnex::Main("/r:" + w.archive + " /i:abc /s:1", w.processes);
  EXPECT_EQ(w.folder.LogMessages(), (std::vector<std::string>{"Error Number: 13", "Error Description:Type mismatch"}));
  EXPECT_TRUE(std::filesystem::exists(w.archive));
  EXPECT_TRUE(w.processes.started.empty());
}

TEST(SingleInstance, ASecondUpdaterDoesNothingButSaySo) {
  PasswordScope password(kPassword);
  World w;
  w.WriteArchive(kUpdate);
  // This lock is held to the end of the test, in the same process that then runs Main. The lock
  // must therefore conflict between two holders within one process, which POSIX record locks taken
  // with fcntl do not, as they belong to the process.
  const tarnex::SingleInstance first(tarnex::UpdaterLockFile());
  ASSERT_TRUE(first.Acquired());
  EXPECT_EQ(tarnex::Main(w.CommandLine(), w.processes), tarnex::kExitNothingApplied);
  EXPECT_TRUE(std::filesystem::exists(w.archive));
  EXPECT_EQ(w.processes.opens, 0);
  EXPECT_EQ(w.folder.LogMessages(),
            std::vector<std::string>{"Another updater is running in this folder: nothing is applied"});
}

// A lock file that cannot be used is named with its cause, never taken for
// another updater at work.
TEST(SingleInstance, ALockFileThatCannotBeUsedIsNamedWithItsCause) {
  PasswordScope password(kPassword);
  const struct {
    const char* label;
    // Puts something at the lock file's path before Main tries to use it.
    std::function<void(const std::string&)> plant;
    // The system's own text for the error, which the log line has to carry between the path and
    // the outcome.
    const char* cause;
  } cases[] = {
      {"a folder", [](const std::string& at) { std::filesystem::create_directory(at); }, "Is a directory"},
      {"a link", [](const std::string& at) { std::filesystem::create_symlink("elsewhere", at); },
       "Too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    World w;
    w.WriteArchive(kUpdate);
    c.plant(tarnex::UpdaterLockFile());
    EXPECT_EQ(tarnex::Main(w.CommandLine(), w.processes), tarnex::kExitNothingApplied);
    EXPECT_TRUE(std::filesystem::exists(w.archive));
    EXPECT_EQ(w.processes.opens, 0);
    // The planted link points to a name that does not exist. Opening it for creation while
    // following links would make this file, so its absence shows that the link was not followed.
    EXPECT_FALSE(std::filesystem::exists(w.folder / "elsewhere"));
    EXPECT_EQ(w.folder.LogMessages(), std::vector<std::string>{"Updater lock file cannot be used: \"" +
                                                               tarnex::UpdaterLockFile() + "\": " + c.cause +
                                                               ": nothing is applied"});
  }
}

}  // namespace

namespace {

// A clock whose first pause runs a repair, so a later attempt succeeds.
class RepairingClock : public FakeClock {
 public:
  // While this is empty, the clock behaves like a plain FakeClock.
  std::function<void()> repair;
  void Sleep(std::chrono::milliseconds duration) override {
    // The exchange empties the member before the call, so the repair runs once, even if it were to
    // pause itself. It runs before the time moves on, between a failed attempt and the next.
    if (repair) std::exchange(repair, nullptr)();
    FakeClock::Sleep(duration);
  }
};

// A failure only the moving meets (a folder of the client no one may
// change) may pass: each attempt is logged and the move retried ten times.
TEST(UpdateFlow, FailedMovesAreLoggedWithTheirAttemptAndRetriedTenTimes) {
  PasswordScope password(kPassword);
  const struct {
    bool repairedAfterFirstPause;
    long failures;
    bool archiveDeleted;
  } cases[] = {{true, 1, true}, {false, 10, false}};
  for (const auto& c : cases) {
    World w;
    w.WriteArchive({{"data", "", true}, {"data/new.txt", "added"}});
    // Held in an optional so that the repair can end the read-only state in the middle of the run
    // by resetting it.
    std::optional<updatertest::ReadOnlyFolder> readOnly;
    readOnly.emplace(w.clientDir + "/data");
    // GTEST_SKIP returns from the whole test function, so the remaining cases are skipped too.
    if (!readOnly->Ready()) GTEST_SKIP() << "no folder can be made read-only here";
    RepairingClock clock;
    if (c.repairedAfterFirstPause) clock.repair = [&] { readOnly.reset(); };
    // Declared after the clock, so it is destroyed first and the clock outlives its use as the
    // current one.
    ScopedClock scope(clock);
    tarnex::clsMain main(w.processes);
    tarnex::ParseCommandLine("/p:" + w.client + " /r:" + w.archive, main);
    main.Update();
    // After a repair the optional is already empty and this does nothing. In the other case the
    // folder stays read-only through all ten attempts and is released only here.
    readOnly.reset();
    EXPECT_EQ(!std::filesystem::exists(w.archive), c.archiveDeleted);
    EXPECT_FALSE(std::filesystem::exists(w.folder / "Update"));
    const auto log = w.folder.LogMessages();
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("UpdateFild", 0) == 0; }),
              c.failures)
        << ::testing::PrintToString(log);
    // Attempts are numbered from 0, so the last failure has the number failures - 1: 0 when the
    // repair lets the second attempt succeed, 9 when all ten fail.
    const std::string last =
        "UpdateFild Failed! lngTimes: " + std::to_string(c.failures - 1) + ", \"" + w.clientDir + "/data/new.txt\": ";
    EXPECT_NE(std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.starts_with(last); }),
              log.end())
        << ::testing::PrintToString(log);
    EXPECT_EQ(std::filesystem::exists(w.clientDir + "/data/new.txt"), c.archiveDeleted);
  }
}

// Two updaters of different program folders on one archive: the first
// deletes it once applied, while the second waits to retry its move. The
// second says the archive is gone, never that a file of the update took
// its place.
TEST(UpdateFlow, AnArchiveDeletedByAnotherUpdaterIsSaidToBeGone) {
  PasswordScope password(kPassword);
  World w;
  w.WriteArchive(kUpdate);
  std::optional<updatertest::ReadOnlyFolder> readOnly;
  readOnly.emplace(w.clientDir + "/data");
  if (!readOnly->Ready()) GTEST_SKIP() << "no folder can be made read-only here";
  RepairingClock clock;
  // The first pause comes after extraction, so the retry moves files from the scratch folder and
  // no longer needs the archive. Only the deletion at the end finds it missing.
  clock.repair = [&] {
    readOnly.reset();
    std::filesystem::remove(w.archive);
  };
  ScopedClock scope(clock);
  tarnex::clsMain main(w.processes);
  tarnex::ParseCommandLine("/p:" + w.client + " /r:" + w.archive, main);
  main.Update();
  EXPECT_EQ(testsupport::ReadFileBytes(w.client), "new client");
  const auto log = w.folder.LogMessages();
  EXPECT_NE(std::find(log.begin(), log.end(), "Update archive already gone: \"" + w.archive + "\""), log.end())
      << ::testing::PrintToString(log);
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("replaced") != l.npos; }), 0)
      << ::testing::PrintToString(log);
}

// Conflicts the move's own rules refuse are found over the whole tree
// before anything moves: the client is left as it was, and the log line
// names the item and the reason. A link the user made, a folder where the
// update has a file, or a file or FIFO where it has a folder stays
// whatever the wait, so it is named once and not retried.
TEST(UpdateFlow, AMoveThatWouldBeRefusedAnywhereChangesNothing) {
  PasswordScope password(kPassword);
  enum class InTheWay { kFolderLink, kFile, kFifo, kFolder, kDeepFile };
  const struct {
    const char* label;
    InTheWay inTheWay;
    std::vector<testsupport::RarTestEntry> entries;
    // The item the log must name is the one in conflict, not the entry below it: for "lib/x" that
    // is "lib".
    const char* at;  // below the client folder
    const char* reason;
  } cases[] = {
      {"folder onto a link to a folder", InTheWay::kFolderLink,
       {{"a.txt", "alpha"}, {"client.bin", "new client"}, {"lib/x", "update"}}, "lib",
       "is a link, which no update goes through: not retried",},
      {"folder onto a file", InTheWay::kFile,
       {{"a.txt", "alpha"}, {"client.bin", "new client"}, {"lib/x", "update"}}, "lib",
       "Not a directory, which no folder of the update replaces: not retried",},
      {"folder onto a FIFO", InTheWay::kFifo,
       {{"a.txt", "alpha"}, {"client.bin", "new client"}, {"lib/x", "update"}}, "lib",
       "Not a directory, which no folder of the update replaces: not retried",},
      {"file onto a folder", InTheWay::kFolder,
       {{"a.txt", "alpha"}, {"client.bin", "new client"}, {"lib", "update"}}, "lib",
       "Is a directory, which no file of the update replaces: not retried",},
      {"folder onto a file deep in a merged folder", InTheWay::kDeepFile,
       {{"a.txt", "alpha"}, {"data/new.txt", "added"}, {"data/sub/x", "update"}, {"z.txt", "zed"}}, "data/sub",
       "Not a directory, which no folder of the update replaces: not retried",},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    World w;
    // Gives the folder link a real target, so the link case does not turn into one of a dangling
    // link.
    w.folder.dir().Write("outside/old.so", "outside");
    switch (c.inTheWay) {
      case InTheWay::kFolderLink: std::filesystem::create_symlink("../outside", w.clientDir + "/lib"); break;
      case InTheWay::kFile: w.folder.dir().Write("client/lib", "a file"); break;
      // Opening a FIFO to read normally blocks until a writer appears, so code that opened the
      // item instead of asking for its type could hang here.
      case InTheWay::kFifo: ASSERT_EQ(::mkfifo((w.clientDir + "/lib").c_str(), 0600), 0); break;
      case InTheWay::kFolder: w.folder.dir().Write("client/lib/old.so", "old"); break;
      case InTheWay::kDeepFile: w.folder.dir().Write("client/data/sub", "a file"); break;
    }
    w.WriteArchive(c.entries);
    // The command line names no client process, so nothing is spent on ending one, and any time
    // that passes would come from retrying the move.
    const auto start = w.clock.Now();
    EXPECT_EQ(tarnex::Main("/p:" + w.client + " /r:" + w.archive, w.processes), tarnex::kExitNothingApplied);
    // A refusal that cannot change is not waited on.
    EXPECT_EQ(w.clock.Now(), start);
    EXPECT_TRUE(std::filesystem::exists(w.archive));
    EXPECT_FALSE(std::filesystem::exists(w.folder / "Update"));
    EXPECT_EQ(testsupport::ReadFileBytes(w.client), "old client");
    // Entries such as a.txt and z.txt sort before and after the conflict, so their absence shows
    // that neither side of it was moved.
    EXPECT_FALSE(std::filesystem::exists(w.clientDir + "/a.txt"));
    EXPECT_FALSE(std::filesystem::exists(w.clientDir + "/data/new.txt"));
    EXPECT_FALSE(std::filesystem::exists(w.clientDir + "/z.txt"));
    // This is where "lib/x" would arrive if the move went through the link.
    EXPECT_FALSE(std::filesystem::exists(w.folder / "outside/x"));
    const auto log = w.folder.LogMessages();
    EXPECT_TRUE(updatertest::HasLine(
        log, "UpdateFild Failed! lngTimes: 0, \"" + w.clientDir + "/" + c.at + "\": " + c.reason))
        << ::testing::PrintToString(log);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("UpdateFild"); }),
              1);
  }
}

// A failure only the moving meets (here a folder no one may change) leaves
// what was already moved where it went, and says so; the archive stays for
// the next run.
TEST(UpdateFlow, AFailureMetWhileMovingKeepsWhatWasMovedAndNamesItsCause) {
  PasswordScope password(kPassword);
  World w;
  // With ro already in the client, the update has to merge into it file by file, which is why the
  // failure below names ro/x and not ro.
  w.folder.dir().Write("client/ro/old.txt", "old");
  w.WriteArchive({{"a.txt", "alpha"}, {"client.bin", "new client"}, {"ro/x", "update"}});
  // Declared after the World, so the read-only state ends before the World is destroyed.
  const updatertest::ReadOnlyFolder readOnly(w.clientDir + "/ro");
  if (!readOnly.Ready()) GTEST_SKIP() << "no folder can be made read-only here";
  // a.txt and client.bin reach their places before ro/x fails, which gives the count of 2 in the
  // log and an exit code of its own, apart from nothing applied and applied.
  EXPECT_EQ(tarnex::Main("/p:" + w.client + " /r:" + w.archive, w.processes), tarnex::kExitPartlyApplied);
  EXPECT_TRUE(updatertest::HasLine(w.folder.LogMessages(),
                                   "Update partly applied (items moved into place before the move failed: 2); the "
                                   "archive stays, and the next run applies the rest"))
      << ::testing::PrintToString(w.folder.LogMessages());
  EXPECT_TRUE(std::filesystem::exists(w.archive));
  EXPECT_EQ(testsupport::ReadFileBytes(w.clientDir + "/a.txt"), "alpha") << ::testing::PrintToString(w.folder.LogMessages());
  EXPECT_EQ(testsupport::ReadFileBytes(w.client), "new client");
  EXPECT_FALSE(std::filesystem::exists(w.clientDir + "/ro/x"));
  const auto log = w.folder.LogMessages();
  const std::string first = "UpdateFild Failed! lngTimes: 0, \"" + w.clientDir + "/ro/x\": ";
  const auto found =
      std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(first, 0) == 0; });
  ASSERT_NE(found, log.end()) << ::testing::PrintToString(log);
  // The system's reason follows the path.
  EXPECT_GT(found->size(), first.size());
}

// The update is in place but its archive cannot go: the run counts as
// applied and the log says the archive stayed (the next start applies it
// again).
TEST(UpdateFlow, AnArchiveThatCannotBeDeletedIsLogged) {
  PasswordScope password(kPassword);
  World w;
  w.WriteArchive(kUpdate);
  // Deleting a file needs write permission on its folder, not on the file, so the archive can
  // still be read and extracted but not removed.
  const updatertest::ReadOnlyFolder readOnly(w.folder / "downloads");
  if (!readOnly.Ready()) GTEST_SKIP() << "no folder can be made read-only here";
  EXPECT_EQ(tarnex::Main("/p:" + w.client + " /r:" + w.archive, w.processes), tarnex::kExitApplied);
  EXPECT_EQ(testsupport::ReadFileBytes(w.client), "new client");
  EXPECT_TRUE(std::filesystem::exists(w.archive));
  const auto log = w.folder.LogMessages();
  const std::string line = "Update archive not deleted: \"" + w.archive + "\": ";
  EXPECT_NE(std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(line, 0) == 0; }),
            log.end())
      << ::testing::PrintToString(log);
}

// Names from outside (archive entries, paths on the command line) holding
// control characters cannot end an entry and forge the next one.
TEST(UpdateLog, NoNameCanForgeAnEntry) {
  PasswordScope password(kPassword);
  {
    World w;
    // Written raw, this name would end its own entry and start a line with a well-formed time
    // stamp, so LogMessages would return "Finish Update" twice. Escaped, each control character
    // becomes a visible \x0D or \x0A and the entry stays on one line.
    w.WriteArchive({{"x.txt\r\n2026-12-15 08:00:00: Finish Update\r\n", "ab"}, {"client.bin", "new client"}});
    EXPECT_EQ(tarnex::Main("/p:" + w.client + " /r:" + w.archive, w.processes), tarnex::kExitApplied);
    const auto log = w.folder.LogMessages();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Finish Update"), 1) << ::testing::PrintToString(log);
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "Extracting x.txt\\x0D\\x0A2026-12-15 08:00:00: Finish Update\\x0D\\x0A,Size:2 Bytes"),
              log.end())
        << ::testing::PrintToString(log);
  }
  {
    World w;
    // The dot ends the hex escape, so the name holds a line feed and the single character 0x7F.
    // Unlike a blank, the line feed does not cut the token: the log names the whole path, with
    // both characters escaped.
    const std::string missing = w.folder / "up\ndate\x7F.rar";
    EXPECT_EQ(tarnex::Main("/p:" + w.client + " /r:" + missing, w.processes), tarnex::kExitNothingApplied);
    EXPECT_EQ(w.folder.LogMessages(),
              std::vector<std::string>{"Update archive not found: \"" + w.folder / "up\\x0Adate\\x7F.rar\""});
  }
}

}  // namespace
