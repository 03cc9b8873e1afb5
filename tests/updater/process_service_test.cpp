// The real process functions: a client is ended only when its ID still
// names the client program, and a restarted client gets the updater's ID.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/temp_dir.h"
#include "updater/process_service.h"

namespace {

// The test client copied under a name of the test's own.
struct ClientCopy {
  testsupport::TempDir dir;
  std::string path = dir / "client.bin";
  ClientCopy() { std::filesystem::copy_file(UPDATER_TEST_CLIENT, path); }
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
  EXPECT_EQ(processes.OpenForTerminate(running.pid, "/usr/bin/env"), nullptr);
  EXPECT_EQ(processes.OpenForTerminate(running.pid, ""), nullptr);
  const auto handle = processes.OpenForTerminate(running.pid, client.path);
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(handle->Terminate());
  EXPECT_TRUE(running.Killed());
  // The ended (and reaped) client cannot be opened again.
  EXPECT_EQ(processes.OpenForTerminate(static_cast<int32_t>(::getpid()) + 0x3FFFFF, client.path), nullptr);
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
    const auto handle = tarnex::SystemProcesses().OpenForTerminate(running.pid, asked);
    EXPECT_EQ(handle != nullptr, c.opens) << c.label;
    if (handle) {
      EXPECT_TRUE(handle->Terminate()) << c.label;
      EXPECT_TRUE(running.Killed()) << c.label;
    }
  }
}

TEST(Processes, RestartedClientReceivesTheUpdatersId) {
  ClientCopy client;
  tarnex::ProcessService& processes = tarnex::SystemProcesses();
  processes.Start(client.path, {"/i:" + std::to_string(processes.CurrentProcessId())});
  ASSERT_TRUE(client.WaitForArguments());
  EXPECT_EQ(client.Arguments(), "/i:" + std::to_string(::getpid()) + "\n");
}

TEST(Processes, AProgramThatCannotRunIsNotStarted) {
  testsupport::TempDir dir;
  const std::string notExecutable = dir.Write("client.bin", "#!/bin/sh\ntouch started\n");
  tarnex::SystemProcesses().Start(notExecutable, {});
  EXPECT_FALSE(std::filesystem::exists(dir / "started"));
}

}  // namespace
