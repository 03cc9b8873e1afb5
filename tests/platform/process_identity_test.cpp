#include "platform/process/process_identity.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

namespace {

TEST(ProcessIdentity, ThisBootNamesMachineAndBootAndStaysTheSame) {
  const std::string boot = proc::ThisBoot();
  ASSERT_FALSE(boot.empty());
  const auto slash = boot.find('/');
  ASSERT_NE(slash, std::string::npos);
  EXPECT_GT(boot.size() - slash - 1, 30u) << boot;  // a boot ID is a UUID
  EXPECT_EQ(boot, proc::ThisBoot());
  EXPECT_EQ(boot.find('\n'), std::string::npos);
}

// A child whose command name reads like more fields: "x) 1 2 3 4".
struct OddlyNamedChild {
  pid_t pid = -1;
  OddlyNamedChild() {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::prctl(PR_SET_NAME, "x) 1 2 3 4", 0, 0, 0);
      const char c = 1;
      (void)!::write(ready[1], &c, 1);
      for (;;) ::pause();
    }
    char c = 0;
    ::close(ready[1]);
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
  }
  void End() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~OddlyNamedChild() { End(); }
};

TEST(ProcessIdentity, StartTimeTellsAProcessFromOneThatReusedItsNumber) {
  const std::optional<long long> own = proc::ProcessStart(::getpid());
  ASSERT_TRUE(own.has_value());
  EXPECT_FALSE(proc::ProcessGone(::getpid(), *own));
  // Another start time under the same number: the number was given again.
  EXPECT_TRUE(proc::ProcessGone(::getpid(), *own + 1));

  OddlyNamedChild child;
  ASSERT_GT(child.pid, 0);
  const pid_t pid = child.pid;
  const std::optional<long long> start = proc::ProcessStart(pid);
  ASSERT_TRUE(start.has_value());
  // Read past the odd name: the child started no earlier than this process.
  EXPECT_GE(*start, *own);
  EXPECT_FALSE(proc::ProcessGone(pid, *start));
  child.End();
  EXPECT_FALSE(proc::ProcessStart(pid).has_value());
  EXPECT_TRUE(proc::ProcessGone(pid, *start));
}

}  // namespace
