// Root started through sudo or pkexec: the caller is another user, so
// nothing it names is trusted for its own sake. Only a client process of
// the user who asked is ended, only the client installed with the updater
// is updated, and the archive is opened only once it is seen to be a
// regular file. The stand-in sudo is SUDO_UID and SUDO_GID (or PKEXEC_UID)
// in root's environment; the user who asked is "nobody".

#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "common/file_handle.h"
#include "tests/support/scoped_env.h"
#include "tests/updater/asked_scope.h"
#include "tests/updater/updater_world.h"
#include "updater/command_line.h"
#include "updater/process_service.h"
#include "updater/tk_unrar.h"

namespace {

namespace fs = std::filesystem;
using updatertest::HasLine;
using updatertest::kNobody;
using updatertest::kPassword;
using updatertest::PasswordScope;
using updatertest::World;
using updatertest::Asked;
using updatertest::AskedScope;
using updatertest::AsTheUserDownloadedIt;
using updatertest::InstallClientWithTheUpdater;

// A user who is neither root nor the one who asked.
constexpr uid_t kThirdUser = 54321;

// The client program running as `user`, ended (and reaped) with the test.
class ClientRunningAs {
 public:
  ClientRunningAs(const std::string& program, uid_t user) {
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(100);
      ::execl(program.c_str(), program.c_str(), "--wait", static_cast<char*>(nullptr));
      ::_exit(101);
    }
    // Running the program once its executable is the client's.
    const std::string exe = "/proc/" + std::to_string(pid_) + "/exe";
    for (int i = 0; i < 500; ++i) {
      std::error_code ec;
      if (fs::read_symlink(exe, ec) == program) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the client did not start";
  }
  ~ClientRunningAs() {
    // Only this test's own child is ever signalled.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ClientRunningAs(const ClientRunningAs&) = delete;
  ClientRunningAs& operator=(const ClientRunningAs&) = delete;

  pid_t pid() const { return pid_; }
  // Whether it ended by SIGKILL within `within` (reaped then); a kill
  // sent takes a moment to end it.
  bool KilledWithin(std::chrono::milliseconds within) {
    for (auto waited = std::chrono::milliseconds(0);; waited += std::chrono::milliseconds(10)) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
      }
      if (waited >= within) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  pid_t pid_ = -1;
};

// `/i:` names a process that runs the client program: it is ended only
// when the user who asked runs it. Root's process, or a third user's, is
// left running and nothing is written or deleted.
TEST(UpdateSudo, OnlyAClientProcessOfTheUserWhoAskedIsEnded) {
  if (::geteuid() != 0 || ::getuid() != 0) GTEST_SKIP() << "needs root to run processes as other users";
  PasswordScope password(kPassword);
  const struct {
    const char* label;
    Asked asked;
    uid_t runsAs;
    bool ended;
  } cases[] = {
      {"sudo, the user who asked runs it", Asked::kSudo, kNobody, true},
      {"pkexec, the user who asked runs it", Asked::kPkexec, kNobody, true},
      {"sudo, root runs it", Asked::kSudo, 0, false},
      {"pkexec, root runs it", Asked::kPkexec, 0, false},
      {"sudo, a third user runs it", Asked::kSudo, kThirdUser, false},
      {"root directly, another user runs it", Asked::kDirectly, kThirdUser, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    World w;
    InstallClientWithTheUpdater(w);
    w.WriteArchive({{"data", "", true}, {"data/new.txt", "added"}});
    if (c.asked != Asked::kDirectly) AsTheUserDownloadedIt(w);
    ClientRunningAs running(w.client, c.runsAs);
    const AskedScope asked(c.asked);
    const std::string line = "/i:" + std::to_string(running.pid()) + " /p:" + w.client + " /r:" + w.archive + " /s:0";
    EXPECT_EQ(tarnex::Main(line, tarnex::SystemProcesses()),
              c.ended ? tarnex::kExitApplied : tarnex::kExitNothingApplied);
    EXPECT_EQ(running.KilledWithin(c.ended ? std::chrono::seconds(5) : std::chrono::milliseconds(50)), c.ended);
    EXPECT_EQ(fs::exists(w.archive), !c.ended);
    EXPECT_EQ(fs::exists(w.folder / "data/new.txt"), c.ended);
    const auto log = w.folder.LogMessages();
    if (!c.ended) {
      EXPECT_EQ(log, std::vector<std::string>{"Client process " + std::to_string(running.pid()) +
                                              " is not ended: it runs as user " + std::to_string(c.runsAs) +
                                              " (effective " + std::to_string(c.runsAs) +
                                              "), not as the user who asked (65534): nothing is applied"});
    }
  }
}

// `/p:` naming a program in a root folder that is not the updater's (a
// stand-in for /usr/sbin holding `readme`) with a pending archive: through
// sudo or pkexec nothing is written there and the archive stays for the
// real client; root calling the updater directly keeps its rules.
TEST(UpdateSudo, OnlyTheClientInstalledWithTheUpdaterIsUpdated) {
  if (::geteuid() != 0 || ::getuid() != 0) GTEST_SKIP() << "needs root, which sudo and pkexec give";
  PasswordScope password(kPassword);
  enum class Client { kOwn, kBelow, kOtherFolder };
  const std::string notOwn = "it is not the updater's own folder";
  const struct {
    const char* label;
    Asked asked;
    const char* sudoUid;
    Client client;
    std::string why;  // empty: applied
  } cases[] = {
      {"sudo, another folder's program", Asked::kSudo, "65534", Client::kOtherFolder, notOwn},
      {"pkexec, another folder's program", Asked::kPkexec, "65534", Client::kOtherFolder, notOwn},
      {"sudo, a client below the updater's folder", Asked::kSudo, "65534", Client::kBelow, notOwn},
      {"sudo that names no user", Asked::kSudo, "65534x", Client::kOwn,
       "SUDO_UID is no user id, so the user who asked through sudo or pkexec is not known"},
      {"sudo, the updater's own client", Asked::kSudo, "65534", Client::kOwn, ""},
      {"root directly, another folder's program", Asked::kDirectly, "65534", Client::kOtherFolder, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    World w;
    w.processes.clientUser = kNobody;
    switch (c.client) {
      case Client::kOwn: InstallClientWithTheUpdater(w); break;
      case Client::kBelow: break;  // the world's own layout
      case Client::kOtherFolder:
        w.clientDir = w.folder / "sbin";
        w.client = w.folder.dir().Write("sbin/readme", "the system's readme");
        w.processes.clientProgram = w.client;
        break;
    }
    const std::string before = testsupport::ReadFileBytes(w.client);
    w.WriteArchive({{fs::path(w.client).filename().string(), "vendor's"}, {"doc/x", "doc"}, {"lib/y", "lib"}});
    if (c.asked != Asked::kDirectly) AsTheUserDownloadedIt(w);
    const AskedScope asked(c.asked, c.sudoUid);
    const int exit = tarnex::Main(w.CommandLine("0"), w.processes);
    const auto log = w.folder.LogMessages();
    if (c.why.empty()) {
      EXPECT_EQ(exit, tarnex::kExitApplied) << ::testing::PrintToString(log);
      EXPECT_EQ(testsupport::ReadFileBytes(w.client), "vendor's");
      EXPECT_FALSE(fs::exists(w.archive));
      continue;
    }
    EXPECT_EQ(exit, tarnex::kExitNothingApplied);
    EXPECT_EQ(testsupport::ReadFileBytes(w.client), before);
    EXPECT_FALSE(fs::exists(w.clientDir + "/doc"));
    EXPECT_FALSE(fs::exists(w.clientDir + "/lib"));
    EXPECT_TRUE(fs::exists(w.archive));
    EXPECT_EQ(w.processes.opens, 0);
    EXPECT_TRUE(w.processes.started.empty());
    const std::string refusal = "Client folder \"" + w.clientDir + "\" is not trusted: " + c.why;
    ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
    EXPECT_TRUE(log[0].starts_with(refusal) && log[0].ends_with(": nothing is applied")) << log[0];
  }
}

// Through sudo `/p:` may name a folder in root's own 0700 folder: whether
// it exists, is a link or is missing, the one refusal says so, and nothing
// tells the user what root's folder holds.
TEST(UpdateSudo, AClientPathTheUserCannotReachIsNotToldApart) {
  if (::geteuid() != 0 || ::getuid() != 0) GTEST_SKIP() << "needs root, which sudo and pkexec give";
  PasswordScope password(kPassword);
  const char* const folders[] = {"root-only/present", "root-only/missing", "root-only/link", "root-only/file"};
  std::string said;
  for (const char* folder : folders) {
    SCOPED_TRACE(folder);
    World w;
    w.processes.clientUser = kNobody;
    w.folder.dir().Write("root-only/present/tool", "root's tool");
    w.folder.dir().Write("root-only/file", "root's file");
    fs::create_directory_symlink(w.folder / "root-only/present", w.folder / "root-only/link");
    ASSERT_EQ(::chmod((w.folder / "root-only").c_str(), 0700), 0);
    w.clientDir = w.folder / folder;
    w.client = w.clientDir + "/tool";
    w.processes.clientProgram = w.client;
    w.WriteArchive({{"tool", "vendor's"}});
    AsTheUserDownloadedIt(w);
    const AskedScope asked(Asked::kSudo);
    EXPECT_EQ(tarnex::Main(w.CommandLine("0"), w.processes), tarnex::kExitNothingApplied);
    EXPECT_EQ(testsupport::ReadFileBytes(w.folder / "root-only/present/tool"), "root's tool");
    EXPECT_TRUE(fs::exists(w.archive));
    const auto log = w.folder.LogMessages();
    ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
    std::string line = log[0];
    for (size_t at = line.find(w.clientDir); at != std::string::npos; at = line.find(w.clientDir, at))
      line.replace(at, w.clientDir.size(), "<folder>");
    const std::string updater = w.folder.dir().path();
    for (size_t at = line.find(updater); at != std::string::npos; at = line.find(updater, at))
      line.replace(at, updater.size(), "<updater>");
    EXPECT_TRUE(line.starts_with("Client folder \"<folder>\" is not trusted: it is not the updater's own folder"))
        << line;
    if (said.empty()) said = line;
    EXPECT_EQ(line, said);
  }
}

// `/r:` naming a device or a FIFO (a stand-in for /dev/tty0, whose open can
// act): refused as no regular file without ever being opened.
TEST(UpdateSudo, AnArchiveThatIsNoRegularFileIsNeverOpened) {
  PasswordScope password(kPassword);
  const struct {
    const char* label;
    mode_t type;
  } cases[] = {{"a FIFO", S_IFIFO}, {"a device", S_IFCHR}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.type == S_IFCHR && ::geteuid() != 0) continue;
    World w;
    fs::create_directories(w.folder / "downloads");
    // The null device's numbers: opening it does nothing but be seen.
    ASSERT_EQ(::mknod(w.archive.c_str(), c.type | 0600, c.type == S_IFCHR ? ::makedev(1, 3) : 0), 0);
    const korm::FileHandle opens(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    ASSERT_TRUE(opens.valid());
    ASSERT_GE(::inotify_add_watch(opens.get(), w.archive.c_str(), IN_OPEN), 0);
    EXPECT_EQ(tarnex::Main(w.CommandLine("0"), w.processes), tarnex::kExitNothingApplied);
    EXPECT_TRUE(HasLine(w.folder.LogMessages(), "Update archive \"" + w.archive + "\" is not trusted: \"" +
                                                     w.archive + "\" is not a regular file: nothing is applied"))
        << ::testing::PrintToString(w.folder.LogMessages());
    EXPECT_EQ(w.processes.opens, 0);
    // The wrapper named by path alone does not open it either.
    tarnex::CTKUnrar unrar;
    EXPECT_FALSE(unrar.TestRarFiles(w.archive, kPassword));
    char events[4096];
    EXPECT_LT(::read(opens.get(), events, sizeof events), 0) << "the archive was opened";
  }
}

}  // namespace
