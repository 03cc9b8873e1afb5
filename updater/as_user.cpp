#include "updater/as_user.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

namespace tarnex {
namespace {

// A step the user's file system holds longer (a FUSE mount of the user's
// that never answers) is given up rather than holding the update for good.
constexpr int kStepMilliseconds = 30000;

using Step = std::function<int(int (&fds)[2])>;

struct Reply {
  int value = EIO;
  korm::FileHandle fds[2];
};

// In the child: nothing of root's stays open but the reply channel and the
// descriptor the step works in.
void CloseAllBut(int a, int b) {
  const int keep[2] = {std::min(a, b), std::max(a, b)};
  unsigned from = 3;
  for (const int k : keep) {
    if (k < 0 || static_cast<unsigned>(k) < from) continue;
    if (static_cast<unsigned>(k) > from) ::close_range(from, static_cast<unsigned>(k) - 1, 0);
    from = static_cast<unsigned>(k) + 1;
  }
  ::close_range(from, ~0U, 0);
}

void Send(int channel, int value, const int (&fds)[2]) {
  struct iovec data {&value, sizeof value};
  alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof fds)] = {};
  struct msghdr message {};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  const int count = (fds[0] >= 0) + (fds[1] >= 0);
  if (count > 0) {
    message.msg_control = control;
    message.msg_controllen = CMSG_SPACE(sizeof(int) * static_cast<size_t>(count));
    struct cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int) * static_cast<size_t>(count));
    int passed[2];
    int n = 0;
    for (const int fd : fds)
      if (fd >= 0) passed[n++] = fd;
    std::memcpy(CMSG_DATA(header), passed, sizeof(int) * static_cast<size_t>(count));
  }
  while (::sendmsg(channel, &message, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
}

Reply Receive(int channel) {
  Reply reply;
  struct pollfd wait {channel, POLLIN, 0};
  int ready = 0;
  do ready = ::poll(&wait, 1, kStepMilliseconds);
  while (ready < 0 && errno == EINTR);
  if (ready <= 0) {
    reply.value = ready == 0 ? ETIMEDOUT : errno;
    return reply;
  }
  int value = EIO;
  struct iovec data {&value, sizeof value};
  alignas(struct cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
  struct msghdr message {};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got = 0;
  do got = ::recvmsg(channel, &message, MSG_CMSG_CLOEXEC);
  while (got < 0 && errno == EINTR);
  if (got != static_cast<ssize_t>(sizeof value)) return reply;
  size_t n = 0;
  for (struct cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
      if (n < 2) reply.fds[n++].reset(fd);
      else ::close(fd);
    }
  }
  reply.value = value;
  return reply;
}

// Runs `step` in a child that holds nothing of root's but `keep`, with the
// identity of `user` alone (no way back to root, no core or ptrace of what
// it inherited); the child answers a value and up to two descriptors.
// Only system calls run in the child.
Reply AsUser(const InvokingUser& user, int keep, const Step& step) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return Reply{errno, {}};
  korm::FileHandle mine(pair[0]);
  korm::FileHandle theirs(pair[1]);
  const pid_t child = ::fork();
  if (child < 0) return Reply{errno, {}};
  if (child == 0) {
    CloseAllBut(theirs.get(), keep);
    int fds[2] = {-1, -1};
    int value = EPERM;
    if (::setgroups(user.groups.size(), user.groups.data()) == 0 && ::setresgid(user.gid, user.gid, user.gid) == 0 &&
        ::setresuid(user.uid, user.uid, user.uid) == 0 && ::prctl(PR_SET_DUMPABLE, 0) == 0)
      value = step(fds);
    Send(theirs.get(), value, fds);
    ::_exit(0);
  }
  theirs.reset();
  Reply reply = Receive(mine.get());
  // Answered or given up, the child has nothing left to do; it runs as the
  // user, who may stop it, and a stopped child would hold the wait below
  // for good. Only this run's own child, not yet reaped, is signalled.
  ::kill(child, SIGKILL);
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return reply;
}

}  // namespace

OpenedAsUser OpenAsUser(const InvokingUser& user, const std::string& path) {
  OpenedAsUser opened;
  const std::filesystem::path full(path);
  const std::string name = full.filename().string();
  const std::string folder = full.has_parent_path() ? full.parent_path().string() : ".";
  if (name.empty() || name == "." || name == "..") {
    opened.error = EINVAL;
    return opened;
  }
  Reply reply = AsUser(user, -1, [&](int (&fds)[2]) {
    const int in = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (in < 0) return errno;
    const int at = ::openat(in, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (at < 0 || ::fstat(at, &st) != 0) return errno;
    if (S_ISLNK(st.st_mode)) return ELOOP;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    // Reopened through the descriptor judged, never the name again.
    char self[32] = "/proc/self/fd/";
    char digits[16];
    int n = 0;
    for (unsigned v = static_cast<unsigned>(at); n == 0 || v > 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
    size_t end = std::strlen(self);
    while (n > 0) self[end++] = digits[--n];
    self[end] = '\0';
    const int file = ::open(self, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) return errno;
    fds[0] = in;
    fds[1] = file;
    return 0;
  });
  opened.error = reply.value;
  if (opened.error == 0 && (!reply.fds[0].valid() || !reply.fds[1].valid())) opened.error = EIO;
  if (opened.error == 0) {
    opened.folder = std::move(reply.fds[0]);
    opened.file = std::move(reply.fds[1]);
  }
  return opened;
}

int DeleteAsUser(const InvokingUser& user, int folder, const std::string& name, const struct stat& was) {
  return AsUser(user, folder, [&](int (&)[2]) {
           struct stat now {};
           if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return errno;
           if (now.st_dev != was.st_dev || now.st_ino != was.st_ino) return ESTALE;
           return ::unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno;
         })
      .value;
}

}  // namespace tarnex
