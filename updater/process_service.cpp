#include "updater/process_service.h"

#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string_view>

#include "common/file_handle.h"

namespace tarnex {
namespace {

// A pidfd keeps naming the process it was opened for even after its ID is
// given to another process, so a check made through it cannot be fooled.
class PidFd : public ProcessHandle {
 public:
  explicit PidFd(int fd) : fd_(fd) {}

  bool Alive() const { return ::syscall(SYS_pidfd_send_signal, fd_.get(), 0, nullptr, 0) == 0; }
  bool Terminate() override { return ::syscall(SYS_pidfd_send_signal, fd_.get(), SIGKILL, nullptr, 0) == 0; }

 private:
  korm::FileHandle fd_;
};

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  const bool same = std::filesystem::equivalent(a, b, ec);
  return !ec && same;
}

// Whether the process runs `program`. A program file that was replaced or
// removed while it ran (as an update does) is named by the kernel with
// " (deleted)" after its path; then the path itself must name the program.
bool RunsProgram(const std::filesystem::path& exe, const std::string& program) {
  if (SameFile(exe, program)) return true;
  constexpr std::string_view kDeleted = " (deleted)";
  const std::string link = exe.string();
  if (link.size() <= kDeleted.size() || !link.ends_with(kDeleted)) return false;
  const std::filesystem::path former(link.substr(0, link.size() - kDeleted.size()));
  std::error_code ec;
  const std::filesystem::path named = std::filesystem::weakly_canonical(program, ec);
  return !ec && named == former.lexically_normal();
}

class LinuxProcesses : public ProcessService {
 public:
  std::unique_ptr<ProcessHandle> OpenForTerminate(int32_t pid, const std::string& program) override {
    if (pid <= 0 || program.empty()) return nullptr;
    const long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0);
    if (fd < 0) return nullptr;
    auto handle = std::make_unique<PidFd>(static_cast<int>(fd));
    // A process that has ended (or is a zombie) has no program file to read.
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (ec || !RunsProgram(exe, program)) return nullptr;
    // The ID was not given to another process between the open and the read.
    if (!handle->Alive()) return nullptr;
    return handle;
  }

  void Start(const std::string& program, const std::vector<std::string>& arguments) override {
    if (::access(program.c_str(), X_OK) != 0) return;
    std::vector<std::string> texts{program};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    ::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
  }

  int32_t CurrentProcessId() const override { return static_cast<int32_t>(::getpid()); }
};

}  // namespace

ProcessService& SystemProcesses() {
  static LinuxProcesses processes;
  return processes;
}

}  // namespace tarnex
