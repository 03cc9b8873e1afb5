#pragma once
// A program folder of the updater in a temp directory, with its log read
// back; a listener that records the archive wrapper's events; and a whole
// update world: a client folder, its archive and a fake client process.

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_clock.h"
#include "tests/support/rar_writer.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "updater/process_service.h"
#include "updater/tk_unrar.h"

namespace updatertest {

// The other user the tests give files and folders to.
inline constexpr uid_t kNobody = 65534;

inline bool HasLine(const std::vector<std::string>& log, const std::string& line) {
  return std::find(log.begin(), log.end(), line) != log.end();
}

inline bool HasLineStartingWith(const std::vector<std::string>& log, const std::string& start) {
  return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.starts_with(start); });
}

class ProgramFolderScope {
 public:
  ProgramFolderScope();
  ~ProgramFolderScope();
  ProgramFolderScope(const ProgramFolderScope&) = delete;
  ProgramFolderScope& operator=(const ProgramFolderScope&) = delete;

  const testsupport::TempDir& dir() const { return dir_; }
  std::string operator/(std::string_view name) const { return dir_ / name; }
  // The "Tarnex" log entries of the runs made here, whatever their day,
  // without their time stamps.
  std::vector<std::string> LogMessages() const;

 private:
  testsupport::TempDir dir_;
};

struct RecordingListener : tarnex::CTKUnrarEvents {
  std::vector<std::string> events;
  std::string passwordAnswer;
  void OpenError(int32_t no, const std::string& msg, const std::string& file) override;
  void ProcessError(int32_t no, const std::string& msg, const std::string& file) override;
  void CommentError(int32_t no, const std::string& msg, const std::string& file) override;
  // Records the comment up to its NUL and the buffer's size.
  void CommentFound(const std::string& file, const std::string& comment) override;
  void ProcessingFile(const std::string& name, double size, com::Date, int16_t major, int16_t minor, int32_t method,
                      int32_t attributes) override;
  void MissingPassword(std::string& answer) override;
  void Progress(double size, double done) override;
};

inline constexpr const char* kPassword = "Update-Password-2026";

// An update archive as `rar a -hp` makes it: the test writer stores its
// entries, each file's CRC-32 within the encrypted headers, which alone
// prove a file's name, folder and mode as well as its data.
inline testsupport::RarTestOptions UpdateArchiveOptions(const char* password = kPassword) {
  testsupport::RarTestOptions o;
  if (password) o.password = password;
  o.kdfCount = 4;
  o.encryptHeaders = password != nullptr;
  return o;
}

// A client process that ends at a given moment of the fake clock (or
// never); records opens, terminations and starts.
class FakeProcesses : public tarnex::ProcessService {
 public:
  explicit FakeProcesses(testsupport::FakeClock& clock) : clock_(clock), start_(clock.Now()) {}

  std::optional<std::chrono::milliseconds> clientEndsAfter;
  int32_t clientPid = 4242;
  std::string clientProgram;
  // The user the client runs as.
  uid_t clientUser = 0;
  int opens = 0;
  int terminations = 0;
  std::vector<std::string> started;
  // What a start answers (0: the client runs).
  int32_t startError = 0;

  // Runs at each open, before it is answered: a change another user makes
  // once the run has looked at everything.
  std::function<void()> onOpen;

  std::unique_ptr<tarnex::ProcessHandle> OpenForTerminate(int32_t pid, const tarnex::ProgramAt& program) override {
    ++opens;
    if (onOpen) onOpen();
    const bool alive = !terminated_ && (!clientEndsAfter || clock_.Now() - start_ < *clientEndsAfter);
    if (pid != clientPid || program.path != clientProgram || program.folder < 0 || !alive) return nullptr;
    struct Handle : tarnex::ProcessHandle {
      FakeProcesses* owner;
      bool Terminate() override {
        ++owner->terminations;
        owner->terminated_ = true;
        return true;
      }
      std::optional<tarnex::ProcessUsers> Users() const override {
        return tarnex::ProcessUsers{owner->clientUser, owner->clientUser};
      }
    };
    auto h = std::make_unique<Handle>();
    h->owner = this;
    return h;
  }
  int32_t Start(const tarnex::ProgramAt& program, const std::vector<std::string>& arguments) override {
    if (startError != 0) return startError;
    std::string line = program.path;
    for (const auto& a : arguments) line += " " + a;
    started.push_back(line);
    return 0;
  }
  int32_t CurrentProcessId() const override { return 777; }

 private:
  testsupport::FakeClock& clock_;
  std::chrono::system_clock::time_point start_;
  bool terminated_ = false;
};

class PasswordScope {
 public:
  explicit PasswordScope(const char* password) {
    if (password) ::setenv("TARNEX_ARCHIVE_PASSWORD", password, 1);
    else ::unsetenv("TARNEX_ARCHIVE_PASSWORD");
  }
  ~PasswordScope() { ::unsetenv("TARNEX_ARCHIVE_PASSWORD"); }
};

struct World {
  // A run root starts itself, whatever started the tests: a test that asks
  // through sudo or pkexec sets their variables itself.
  testsupport::ScopedEnv sudoUid{"SUDO_UID", nullptr};
  testsupport::ScopedEnv sudoGid{"SUDO_GID", nullptr};
  testsupport::ScopedEnv pkexecUid{"PKEXEC_UID", nullptr};
  ProgramFolderScope folder;
  testsupport::FakeClock clock;
  testsupport::ScopedClock scope{clock};
  FakeProcesses processes{clock};
  std::string clientDir = folder / "client";
  std::string client = clientDir + "/client.bin";
  std::string archive = folder / "downloads/update.rar";

  World() {
    folder.dir().Write("client/client.bin", "old client");
    folder.dir().Write("client/data/keep.txt", "kept");
    processes.clientProgram = client;
  }
  void WriteArchive(const std::vector<testsupport::RarTestEntry>& entries, const char* password = kPassword) {
    WriteArchiveBytes(testsupport::WriteRar5Archive(entries, UpdateArchiveOptions(password)));
  }
  void WriteArchiveBytes(const std::string& bytes) const { folder.dir().Write("downloads/update.rar", bytes); }
  // Root's password file beside the updater: the only password setting a
  // run through sudo or pkexec takes.
  void WritePasswordFile(const char* password = kPassword) const;
  // The archive as the client downloads it through `user`: the user's, in
  // a folder of the user's, which the user may search and change.
  void GiveArchiveTo(uid_t user) const;
  std::string CommandLine(const std::string& restart = "1") const {
    return "/i:4242 /p:" + client + " /r:" + archive + " /s:" + restart;
  }
};

// A folder no one may change while it lives: immutable for root (whom
// permissions do not stop), without write permission for anyone else.
// Ready() is false when the system offers neither.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(std::string path);
  ~ReadOnlyFolder();
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
  bool Ready() const { return ready_; }

 private:
  std::string path_;
  bool ready_ = false;
};

// Every move made as onto another file system (copied, then renamed into
// place), with writes that fail with `writeError` when it is not 0, once
// `writesBeforeFailing` writes went through.
class CopyingMoves {
 public:
  explicit CopyingMoves(int writeError = 0, int writesBeforeFailing = 0);
  ~CopyingMoves();
  CopyingMoves(const CopyingMoves&) = delete;
  CopyingMoves& operator=(const CopyingMoves&) = delete;
};

inline const std::vector<testsupport::RarTestEntry> kUpdate = {
    {"client.bin", "new client"},
    {"data", "", true},
    {"data/new.txt", "added"},
};

}  // namespace updatertest
