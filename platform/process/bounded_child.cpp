#include "platform/process/bounded_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/fd/unique_fd.h"

extern char** environ;

namespace proc {

namespace {

constexpr std::size_t kMaxLine = 16 * 1024;

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { posix_spawnattr_init(&attr_); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

// Splits what comes into lines, cutting any longer than kMaxLine.
class LineSplitter {
 public:
  explicit LineSplitter(const std::function<void(std::string_view)>& line) : line_(line) {}
  void Take(std::string_view bytes) {
    for (const char c : bytes) {
      if (c == '\n') {
        if (!skipping_) Emit();
        skipping_ = false;
        continue;
      }
      if (skipping_) continue;
      partial_ += c;
      if (partial_.size() == kMaxLine) {
        Emit();
        skipping_ = true;
      }
    }
  }
  void Finish() {
    if (!partial_.empty()) Emit();
  }

 private:
  void Emit() {
    if (line_) line_(partial_);
    partial_.clear();
  }
  const std::function<void(std::string_view)>& line_;
  std::string partial_;
  bool skipping_ = false;
};

// Reads what the pipe holds; true at its end.
bool Drain(int fd, LineSplitter& lines) {
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got > 0) {
      lines.Take({chunk, static_cast<std::size_t>(got)});
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
  }
}

int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 60 * 60 * 1000));
}

// Reaps the child: its wait status, or the errno of a wait that gave none
// (a parent that ignores SIGCHLD has the kernel reap its children unseen).
struct Reaped {
  bool got = false;
  int status = 0;
  int err = 0;
};

Reaped Reap(pid_t pid) {
  Reaped reaped;
  for (;;) {
    const pid_t done = ::waitpid(pid, &reaped.status, 0);
    if (done == pid) {
      reaped.got = true;
      return reaped;
    }
    if (done < 0 && errno == EINTR) continue;
    reaped.err = done < 0 ? errno : ECHILD;
    return reaped;
  }
}

// Kills the child through its descriptor where there is one: a child the
// kernel reaped unseen may have left its number to another process.
void Kill(pid_t pid, int pidfd) {
  if (pidfd >= 0) {
    ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
  } else {
    ::kill(pid, SIGKILL);
  }
}

// How the child ended by its wait status; no verdict is read from a wait
// that gave none.
ChildEnd EndOf(const Reaped& reaped) {
  if (!reaped.got) return {ChildEnd::How::kNoStatus, reaped.err};
  if (WIFSIGNALED(reaped.status)) return {ChildEnd::How::kSignal, WTERMSIG(reaped.status)};
  if (WIFEXITED(reaped.status)) return {ChildEnd::How::kExited, WEXITSTATUS(reaped.status)};
  return {ChildEnd::How::kNoStatus, 0};
}

}  // namespace

ChildEnd RunBounded(const std::string& program, const std::vector<std::string>& args,
                    std::chrono::milliseconds wall, const std::function<void(std::string_view)>& line) {
  const auto deadline = std::chrono::steady_clock::now() + wall;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return {ChildEnd::How::kNotStarted, errno};
  plat::UniqueFd reading(ends[0]);
  plat::UniqueFd writing(ends[1]);
  ::fcntl(reading.get(), F_SETFL, O_NONBLOCK);

  SpawnActions actions;
  // The pipe first: a parent started without standard streams may hold it
  // on descriptor 0 or 2.
  posix_spawn_file_actions_adddup2(actions.get(), writing.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Whatever another thread opened without close-on-exec stays ours.
  if (const int err = posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1))
    return {ChildEnd::How::kNotStarted, err};
  SpawnAttributes attributes;
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(attributes.get(), &signals);
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(attributes.get(), &signals);
  posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int started = ::posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), environ);
  writing.reset();
  if (started != 0) return {ChildEnd::How::kNotStarted, started};

  // The child's end shows as its descriptor turning readable; a kernel
  // without them leaves the end of its output as the sign, then polls.
  plat::UniqueFd ended(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  LineSplitter lines(line);
  bool outputDone = false;
  Reaped reaped;
  bool waited = false;
  for (;;) {
    const int wait = MillisecondsUntil(deadline);
    if (wait == 0) {
      Kill(pid, ended.get());
      Reap(pid);
      return {ChildEnd::How::kTimedOut, 0};
    }
    pollfd fds[2] = {{outputDone ? -1 : reading.get(), POLLIN, 0}, {ended.get(), POLLIN, 0}};
    const int n = ::poll(fds, 2, outputDone && ended.get() < 0 ? std::min(wait, 1) : wait);
    if (n < 0 && errno != EINTR) {
      const int err = errno;
      Kill(pid, ended.get());
      Reap(pid);
      return {ChildEnd::How::kNotStarted, err};
    }
    if (n > 0 && fds[0].revents != 0) outputDone = Drain(reading.get(), lines);
    bool exited = n > 0 && fds[1].revents != 0;
    if (ended.get() < 0 && outputDone) {
      const pid_t done = ::waitpid(pid, &reaped.status, WNOHANG);
      if (done == pid) {
        reaped.got = waited = exited = true;
      } else if (done < 0 && errno != EINTR) {
        reaped.err = errno;
        waited = exited = true;
      }
    }
    if (exited) {
      // All it wrote is in the pipe; a child of its own that holds the pipe
      // keeps nobody waiting.
      if (!outputDone) Drain(reading.get(), lines);
      break;
    }
  }
  lines.Finish();
  if (!waited) reaped = Reap(pid);
  return EndOf(reaped);
}

}  // namespace proc
