// The real process functions: a client is ended only when its ID still
// names the client program, and a restarted client gets the updater's ID.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "common/file_handle.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/updater/acl_value.h"
#include "updater/process_service.h"

namespace {

// A program named within its folder held open, as the updater names it.
struct HeldProgram {
  korm::FileHandle folder;
  tarnex::ProgramAt at;
  explicit HeldProgram(const std::string& path)
      : folder(::open(std::filesystem::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
        at{folder.get(), std::filesystem::path(path).filename().string(), path} {}
};

// The test client copied under a name of the test's own.
struct ClientCopy {
  testsupport::TempDir dir;
  std::string path = dir / "client.bin";
  ClientCopy() { std::filesystem::copy_file(UPDATER_TEST_CLIENT, path); }
  HeldProgram Held() const { return HeldProgram(path); }
  std::string Arguments() const { return testsupport::ReadFileBytes(path + ".args"); }
  // Waits (briefly, polling) until the client wrote its arguments.
  bool WaitForArguments() const {
    for (int i = 0; i < 500 && Arguments().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !Arguments().empty();
  }
};

// A running client, reaped when the test ends.
struct RunningClient {
  pid_t pid = -1;
  explicit RunningClient(const std::string& program) {
    std::string p = program;
    std::string wait = "--wait";
    char* argv[] = {p.data(), wait.data(), nullptr};
    EXPECT_EQ(::posix_spawn(&pid, p.c_str(), nullptr, nullptr, argv, environ), 0);
  }
  ~RunningClient() {
    // Only a child of this test is ever signalled (never -1 or 0).
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  // True when the process was ended by SIGKILL.
  bool Killed() {
    if (pid <= 0) return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    pid = -1;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
};

TEST(Processes, EndsTheClientOnlyWhenItsProgramIsTheClientProgram) {
  ClientCopy client;
  RunningClient running(client.path);
  ASSERT_TRUE(client.WaitForArguments());
  tarnex::ProcessService& processes = tarnex::SystemProcesses();
  EXPECT_EQ(processes.OpenForTerminate(running.pid, HeldProgram("/usr/bin/env").at), nullptr);
  EXPECT_EQ(processes.OpenForTerminate(running.pid, tarnex::ProgramAt{-1, "", ""}), nullptr);
  const auto handle = processes.OpenForTerminate(running.pid, client.Held().at);
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(handle->Terminate());
  EXPECT_TRUE(running.Killed());
  // The ended (and reaped) client cannot be opened again.
  EXPECT_EQ(processes.OpenForTerminate(static_cast<int32_t>(::getpid()) + 0x3FFFFF, client.Held().at), nullptr);
}

TEST(Processes, AClientWhoseProgramFileWasReplacedOrRemovedIsStillTheClient) {
  struct Case {
    const char* label;
    bool replace;       // a new file moved over the program, else removed
    bool askOtherPath;  // the updater names another program
    bool opens;
  };
  const Case cases[] = {
      {"replaced", true, false, true},
      {"removed", false, false, true},
      {"replaced, other program asked", true, true, false},
      {"removed, other program asked", false, true, false},
  };
  for (const Case& c : cases) {
    ClientCopy client;
    RunningClient running(client.path);
    ASSERT_TRUE(client.WaitForArguments()) << c.label;
    if (c.replace) {
      const std::string fresh = client.dir / "client.new";
      std::filesystem::copy_file(UPDATER_TEST_CLIENT, fresh);
      std::filesystem::rename(fresh, client.path);
    } else {
      std::filesystem::remove(client.path);
    }
    const std::string asked = c.askOtherPath ? client.dir / "other.bin" : client.path;
    const auto handle = tarnex::SystemProcesses().OpenForTerminate(running.pid, HeldProgram(asked).at);
    EXPECT_EQ(handle != nullptr, c.opens) << c.label;
    if (handle) {
      EXPECT_TRUE(handle->Terminate()) << c.label;
      EXPECT_TRUE(running.Killed()) << c.label;
    }
  }
}

TEST(Processes, RestartedClientReceivesTheUpdatersId) {
  // Not started through sudo or pkexec, whatever started the tests.
  testsupport::ScopedEnv sudoUid("SUDO_UID", nullptr);
  testsupport::ScopedEnv pkexecUid("PKEXEC_UID", nullptr);
  ClientCopy client;
  tarnex::ProcessService& processes = tarnex::SystemProcesses();
  EXPECT_EQ(processes.Start(client.Held().at, {"/i:" + std::to_string(processes.CurrentProcessId())}), 0);
  ASSERT_TRUE(client.WaitForArguments());
  EXPECT_EQ(client.Arguments(), "/i:" + std::to_string(::getpid()) + "\n");
}

// A script runs as its interpreter reads it.
TEST(Processes, AScriptClientIsStarted) {
  testsupport::ScopedEnv sudoUid("SUDO_UID", nullptr);
  testsupport::ScopedEnv pkexecUid("PKEXEC_UID", nullptr);
  testsupport::TempDir dir;
  const std::string args = dir / "args";
  const std::string script = dir.Write("client.sh", "#!/bin/sh\necho \"$1\" > " + args + "\n");
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  tarnex::SystemProcesses().Start(HeldProgram(script).at, {"/i:7"});
  for (int i = 0; i < 500 && testsupport::ReadFileBytes(args).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(testsupport::ReadFileBytes(args), "/i:7\n");
}

// The program is named in its folder held open: a link put at the folder's
// path afterwards (to a folder with a program of the same name) changes
// neither which process counts as the client nor which program starts.
TEST(Processes, TheProgramIsTheOneInTheFolderHeldWhateverIsPutAtItsPath) {
  testsupport::ScopedEnv sudoUid("SUDO_UID", nullptr);
  testsupport::ScopedEnv pkexecUid("PKEXEC_UID", nullptr);
  testsupport::TempDir dir;
  const std::string args = dir / "args";
  for (const char* folder : {"app", "elsewhere"}) {
    const std::string script =
        dir.Write(std::string(folder) + "/client.sh", "#!/bin/sh\necho " + std::string(folder) + " > " + args + "\n");
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  }
  const HeldProgram held(dir / "app/client.sh");
  std::filesystem::rename(dir / "app", dir / "app.held");
  std::filesystem::create_symlink(dir / "elsewhere", dir / "app");
  tarnex::SystemProcesses().Start(held.at, {"/i:7"});
  for (int i = 0; i < 500 && testsupport::ReadFileBytes(args).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(testsupport::ReadFileBytes(args), "app\n");

  ClientCopy client;
  RunningClient running(client.path);
  ASSERT_TRUE(client.WaitForArguments());
  const HeldProgram runningHeld(client.path);
  const std::string other = client.dir / "other";
  std::filesystem::create_directories(other);
  std::filesystem::copy_file(UPDATER_TEST_CLIENT, other + "/client.bin");
  const HeldProgram otherHeld(other + "/client.bin");
  // The other folder's program of the same name is not the client, even
  // once the client's folder is renamed and a link to it put in its place.
  EXPECT_EQ(tarnex::SystemProcesses().OpenForTerminate(running.pid, otherHeld.at), nullptr);
  std::filesystem::rename(client.dir.path(), client.dir.path() + ".held");
  std::filesystem::create_symlink(client.dir.path() + ".held/other", client.dir.path());
  EXPECT_EQ(tarnex::SystemProcesses().OpenForTerminate(running.pid, otherHeld.at), nullptr);
  const auto handle = tarnex::SystemProcesses().OpenForTerminate(running.pid, runningHeld.at);
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(handle->Terminate());
  EXPECT_TRUE(running.Killed());
  // Put back, so the folder goes with the test.
  std::filesystem::remove(client.dir.path());
  std::filesystem::rename(client.dir.path() + ".held", client.dir.path());
}

// A program that cannot run is not started, and the start says why: the
// exec's own reason, as the child met it.
TEST(Processes, AProgramThatCannotRunIsNotStartedAndTheStartSaysWhy) {
  testsupport::ScopedEnv sudoUid("SUDO_UID", nullptr);
  testsupport::ScopedEnv pkexecUid("PKEXEC_UID", nullptr);
  const struct {
    const char* label;
    std::string content;
    mode_t mode;
    int error;
  } cases[] = {
      {"no one may execute it", "#!/bin/sh\ntouch started\n", 0644, EACCES},
      {"no program format", std::string("\x01\x02 no program\n"), 0755, ENOEXEC},
      {"a script whose interpreter is missing", "#!/nonexistent/sh\ntouch started\n", 0755, ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    testsupport::TempDir dir;
    const std::string program = dir.Write("client.bin", c.content);
    ASSERT_EQ(::chmod(program.c_str(), c.mode), 0);
    EXPECT_EQ(tarnex::SystemProcesses().Start(HeldProgram(program).at, {}), c.error);
    EXPECT_FALSE(std::filesystem::exists(dir / "started"));
  }
}

// Started as root through sudo or pkexec, the client runs as the user who
// asked, with that user's groups and environment (not root's home); a user
// who asked that cannot be taken gets nothing started.
TEST(Processes, AClientStartedThroughSudoOrPkexecRunsAsTheUserWhoAsked) {
  if (::geteuid() != 0 || ::getuid() != 0) GTEST_SKIP() << "needs root to start a program as another user";
  const struct {
    const char* label;
    const char* sudoUid;
    const char* sudoGid;
    const char* pkexecUid;
    std::optional<uid_t> runsAs;  // nothing: not started
  } cases[] = {
      {"neither", nullptr, nullptr, nullptr, 0},
      {"sudo", "65534", "65534", nullptr, 65534},
      {"pkexec", nullptr, nullptr, "65534", 65534},
      {"sudo by root", "0", "0", nullptr, 0},
      {"sudo with a user id that is no number", "65534x", "65534", nullptr, std::nullopt},
      {"sudo without a group id", "65534", nullptr, nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    testsupport::ScopedEnv sudoUid("SUDO_UID", c.sudoUid);
    testsupport::ScopedEnv sudoGid("SUDO_GID", c.sudoGid);
    testsupport::ScopedEnv pkexecUid("PKEXEC_UID", c.pkexecUid);
    ClientCopy client;
    // The user who asked may write the record of the arguments beside it.
    ASSERT_EQ(::chmod(client.dir.path().c_str(), 0777), 0);
    tarnex::SystemProcesses().Start(client.Held().at, {"/i:1"});
    if (!c.runsAs) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      EXPECT_FALSE(std::filesystem::exists(client.path + ".args"));
      continue;
    }
    ASSERT_TRUE(client.WaitForArguments());
    struct stat st {};
    ASSERT_EQ(::stat((client.path + ".args").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, *c.runsAs);
    EXPECT_EQ(st.st_gid, *c.runsAs);
    if (*c.runsAs == 0) continue;
    const struct passwd* user = ::getpwuid(*c.runsAs);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(testsupport::ReadFileBytes(client.path + ".env"),
              "HOME=" + std::string(user->pw_dir) + "\nUSER=" + user->pw_name + "\nLOGNAME=" + user->pw_name +
                  "\nPATH=/usr/local/bin:/usr/bin:/bin\nTARNEX_ARCHIVE_PASSWORD=(unset)\n");
  }
}

// A root-only file root had open (here on a descriptor without
// close-on-exec) and the archive password stay root's: the client, started
// directly or for the user who asked, gets neither.
TEST(Processes, AStartedClientInheritsNoDescriptorNorTheArchivePassword) {
  const struct {
    const char* label;
    const char* sudoUid;  // nothing: started directly
  } cases[] = {{"started directly", nullptr}, {"started for the user who asked", "65534"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.sudoUid && (::geteuid() != 0 || ::getuid() != 0)) continue;
    testsupport::ScopedEnv sudoUid("SUDO_UID", c.sudoUid);
    testsupport::ScopedEnv sudoGid("SUDO_GID", c.sudoUid);
    testsupport::ScopedEnv pkexecUid("PKEXEC_UID", nullptr);
    testsupport::ScopedEnv password("TARNEX_ARCHIVE_PASSWORD", "Update-Password-2026");
    testsupport::TempDir secrets;
    const std::string secret = secrets.Write("secret", "root only");
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    const korm::FileHandle rootsFile(::open(secret.c_str(), O_RDONLY));
    ASSERT_TRUE(rootsFile.valid());
    ClientCopy client;
    ASSERT_EQ(::chmod(client.dir.path().c_str(), 0777), 0);
    tarnex::SystemProcesses().Start(client.Held().at, {"/i:1"});
    ASSERT_TRUE(client.WaitForArguments());
    EXPECT_EQ(testsupport::ReadFileBytes(client.path + ".fds"), "");
    const std::string environment = testsupport::ReadFileBytes(client.path + ".env");
    EXPECT_NE(environment.find("TARNEX_ARCHIVE_PASSWORD=(unset)\n"), std::string::npos) << environment;
  }
}

// A program file another user owns or may write (by its mode or an ACL)
// is never started.
TEST(Processes, AProgramFileAnotherUserCanChangeIsNotStarted) {
  const struct {
    const char* label;
    bool otherOwner;
    bool otherGroup;  // a group another user is in
    mode_t mode;
    bool aclForAnotherUser = false;
  } cases[] = {{"group may write", false, true, 0775},
               {"everyone may write", false, false, 0757},
               {"another owner", true, false, 0755},
               {"an ACL lets another user write", false, false, 0755, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if ((c.otherOwner || c.otherGroup) && ::geteuid() != 0) continue;
    ClientCopy client;
    ASSERT_EQ(::chmod(client.path.c_str(), c.mode), 0);
    if (c.otherOwner || c.otherGroup) {
      ASSERT_EQ(::chown(client.path.c_str(), c.otherOwner ? 65534 : static_cast<uid_t>(-1), 65534), 0);
    }
    if (c.aclForAnotherUser && !updatertest::AclsWork(client.path)) continue;
    if (c.aclForAnotherUser) {
      ASSERT_EQ(updatertest::SetAcl(client.path, updatertest::NamedAcl(updatertest::kUser, 07, 65534)), 0);
    }
    tarnex::SystemProcesses().Start(client.Held().at, {"/i:1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(std::filesystem::exists(client.path + ".args"));
  }
}

}  // namespace
