#include "updater/process_service.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

#include "common/file_handle.h"
#include "updater/folder_trust.h"
#include "updater/inherited_descriptors.h"
#include "updater/invoking_user.h"
#include "updater/open_file_limit.h"

namespace tarnex {
namespace {

// A pidfd keeps naming the process it was opened for even after its ID is
// given to another process, so a check made through it cannot be fooled.
class PidFd : public ProcessHandle {
 public:
  PidFd(pid_t pid, int fd) : pid_(pid), fd_(fd) {}

  bool Alive() const { return ::syscall(SYS_pidfd_send_signal, fd_.get(), 0, nullptr, 0) == 0; }
  bool Terminate() override { return ::syscall(SYS_pidfd_send_signal, fd_.get(), SIGKILL, nullptr, 0) == 0; }

  std::optional<ProcessUsers> Users() const override {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (!line.starts_with("Uid:")) continue;
      std::istringstream ids(line.substr(4));
      ProcessUsers users;
      if (!(ids >> users.real >> users.effective)) return std::nullopt;
      // Read while the ID still named this process, not one given it since.
      if (!Alive()) return std::nullopt;
      return users;
    }
    return std::nullopt;
  }

 private:
  pid_t pid_;
  korm::FileHandle fd_;
};

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether process `pid` runs `program`. A program file that was replaced or
// removed while it ran (as an update does) is named by the kernel with
// " (deleted)" after its former path; then that path must have been the
// program's name in the very folder held.
bool RunsProgram(pid_t pid, const ProgramAt& program) {
  const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
  struct stat running {};
  struct stat now {};
  if (::stat(exe.c_str(), &running) != 0) return false;
  if (::fstatat(program.folder, program.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(now.st_mode) &&
      SameFile(running, now))
    return true;
  constexpr std::string_view kDeleted = " (deleted)";
  std::error_code ec;
  const std::string link = std::filesystem::read_symlink(exe, ec).string();
  if (ec || link.size() <= kDeleted.size() || !link.ends_with(kDeleted)) return false;
  const std::filesystem::path former(link.substr(0, link.size() - kDeleted.size()));
  if (former.filename() != program.name) return false;
  // Only compared with the folder held, never worked in.
  struct stat formerFolder {};
  struct stat held {};
  return ::stat(former.parent_path().c_str(), &formerFolder) == 0 && ::fstat(program.folder, &held) == 0 &&
         SameFile(formerFolder, held);
}

// Only async-signal-safe calls: this runs in the child between fork and
// exec. Each step is checked, and root's rights must be gone for good.
bool DropTo(const InvokingUser& user) {
  if (::setgroups(user.groups.size(), user.groups.data()) != 0) return false;
  if (::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) return false;
  return ::setuid(0) != 0 && ::getuid() == user.uid && ::geteuid() == user.uid && ::getegid() == user.gid;
}

class LinuxProcesses : public ProcessService {
 public:
  std::unique_ptr<ProcessHandle> OpenForTerminate(int32_t pid, const ProgramAt& program) override {
    if (pid <= 0 || program.folder < 0 || program.name.empty()) return nullptr;
    const long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0);
    if (fd < 0) return nullptr;
    auto handle = std::make_unique<PidFd>(static_cast<pid_t>(pid), static_cast<int>(fd));
    // A process that has ended (or is a zombie) has no program file to read.
    if (!RunsProgram(static_cast<pid_t>(pid), program)) return nullptr;
    // The ID was not given to another process between the open and the read.
    if (!handle->Alive()) return nullptr;
    return handle;
  }

  int32_t Start(const ProgramAt& program, const std::vector<std::string>& arguments) override {
    // The file checked is the file run: it is opened once by its name in
    // the folder held, not through a link, and run through that descriptor.
    if (program.folder < 0 || program.name.empty() || program.name.find('/') != std::string::npos) return EINVAL;
    const korm::FileHandle file(::openat(program.folder, program.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!file.valid() || ::fstat(file.get(), &st) != 0) return errno;
    if (!ProgramRefusal(file.get(), st).empty()) return EPERM;
    if (!(st.st_mode & 0111)) return EACCES;
    std::string refusal;
    const std::optional<InvokingUser> user = UserWhoAsked(refusal);
    if (!refusal.empty()) return EPERM;
    std::vector<std::string> texts{program.path};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);
    // Made before the fork: the child may only call what is signal-safe.
    std::vector<std::string> environment = EnvironmentFor(user, environ);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The child writes why it could not run the client here; a successful
    // exec closes the pipe unwritten.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return errno;
    const korm::FileHandle failure(ends[0]);
    korm::FileHandle failureOut(ends[1]);
    // The updater is single-threaded, so the child may drop its rights
    // before it runs the client (which posix_spawn cannot).
    const pid_t child = ::fork();
    if (child < 0) return errno;
    if (child == 0) {
      // Only the program's own descriptor (a script's interpreter reads it)
      // and the failure pipe are kept; every other one of root's goes
      // before the client runs.
      CloseInheritedDescriptors(file.get(), failureOut.get());
      RestoreOpenFileLimit();
      int error = EPERM;
      if (!user || DropTo(*user)) {
        ::syscall(SYS_execveat, file.get(), "", argv.data(), envp.data(), AT_EMPTY_PATH);
        // A script's interpreter reads it through the descriptor, which must
        // then stay open across the exec.
        if (errno == ENOENT && ::fcntl(file.get(), F_SETFD, 0) == 0)
          ::syscall(SYS_execveat, file.get(), "", argv.data(), envp.data(), AT_EMPTY_PATH);
        error = errno;
      }
      [[maybe_unused]] const ssize_t told = ::write(failureOut.get(), &error, sizeof error);
      ::_exit(127);
    }
    failureOut.reset();
    int error = 0;
    ssize_t got = 0;
    do got = ::read(failure.get(), &error, sizeof error);
    while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof error)) return 0;
    ::waitpid(child, nullptr, 0);
    return error != 0 ? error : EPERM;
  }

  int32_t CurrentProcessId() const override { return static_cast<int32_t>(::getpid()); }
};

}  // namespace

ProcessService& SystemProcesses() {
  static LinuxProcesses processes;
  return processes;
}

}  // namespace tarnex
