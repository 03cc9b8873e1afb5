// Ctrl-C, Ctrl-\, SIGTERM or a closed terminal (SIGHUP) while a password
// or a login is typed with echo off:
// the terminal is put back as it was, the program ends as interrupted and
// nothing is stored. Run on a pseudo-terminal, as a user at a terminal
// runs it.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "host/base_directory.h"
#include "tests/host/base_sql.h"
#include "tests/host/program_run.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

// A pseudo-terminal pair, both ends closed at the end.
struct Pty {
  Pty() { ok = openpty(&master, &slave, nullptr, nullptr, nullptr) == 0; }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool Echoes() const {
    termios t{};
    return tcgetattr(slave, &t) == 0 && (t.c_lflag & ECHO) != 0;
  }
  // What the terminal shows, until it holds text; false when it never does.
  bool WaitFor(const std::string& text, std::string& shown) const {
    for (int rounds = 0; rounds < 600 && shown.find(text) == std::string::npos; ++rounds) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[256];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) return false;
      shown.append(buffer, static_cast<std::size_t>(n));
    }
    return shown.find(text) != std::string::npos;
  }

  int master = -1;
  int slave = -1;
  bool ok = false;
};

// brivo with the terminal as its standard input and error (where the prompt
// goes), its output in a file.
pid_t SpawnOnTerminal(const Pty& pty, const std::vector<std::string>& args, const std::string& outFile) {
  hosttest::BrivoArgv raw(args);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pty.slave, 0);
  posix_spawn_file_actions_adddup2(&actions, pty.slave, 2);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addclose(&actions, pty.master);
  posix_spawn_file_actions_addclose(&actions, pty.slave);
  pid_t pid = -1;
  if (posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

TEST(HiddenPrompt, ASignalAtThePromptPutsTheTerminalBack) {
  testsupport::TempDir work;
  const std::string base = work / "base";
  brivo::host::InitBaseDirectory(base);
  const std::string config = base + "/Config/Brivo.xml";
  const std::string login = "SELECT COALESCE(LoginPostData, '') FROM Site WHERE ID = 11";
  const struct {
    std::vector<std::string> args;
    const char* prompt;
    int signal;
    int exitCode;
  } rows[] = {
      {{"config", "set-password", "--base", base}, "Password: ", SIGINT, 130},
      {{"config", "set-password", "--base", base}, "Password: ", SIGTERM, 143},
      {{"site", "set-login", "11", "--base", base}, "Login of site 11: ", SIGINT, 130},
      {{"site", "set-login", "11", "--base", base}, "Login of site 11: ", SIGTERM, 143},
      // Ctrl-\ and a closed terminal.
      {{"config", "set-password", "--base", base}, "Password: ", SIGQUIT, 131},
      {{"site", "set-login", "11", "--base", base}, "Login of site 11: ", SIGQUIT, 131},
      {{"site", "set-login", "11", "--base", base}, "Login of site 11: ", SIGHUP, 129},
  };
  const std::string configBefore = testsupport::ReadFileBytes(config);
  const std::string loginBefore = hosttest::ValueInBase(base, login);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[0] + " " + row.args[1] + " " + std::to_string(row.signal));
    Pty pty;
    ASSERT_TRUE(pty.ok);
    ASSERT_TRUE(pty.Echoes());
    const pid_t pid = SpawnOnTerminal(pty, row.args, work / "out.txt");
    ASSERT_GT(pid, 0);
    std::string shown;
    const bool prompted = pty.WaitFor(row.prompt, shown);
    EXPECT_TRUE(prompted) << shown;
    if (prompted) {
      EXPECT_FALSE(pty.Echoes()) << "typed text would show";
      // Half a secret typed, then the signal.
      ASSERT_EQ(write(pty.master, "sec", 3), 3);
    }
    kill(pid, row.signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), row.exitCode);
    EXPECT_TRUE(pty.Echoes()) << "the terminal was left with echo off";
  }
  EXPECT_EQ(testsupport::ReadFileBytes(config), configBefore);
  EXPECT_EQ(hosttest::ValueInBase(base, login), loginBefore);
}

}  // namespace
