/*
 * Supplies the fixtures the updater tests run in: a program folder with its log, password and
 * ownership helpers, a listener that turns callbacks into comparable strings, and scopes that make
 * a folder unwritable or moves fail. The scopes change their setting on construction and undo it
 * on destruction, so they must outlive the code under test. The program folder, the move seams and
 * the write counters are shared by the whole process. Scopes of one kind therefore cannot be
 * nested: the inner one resets the setting instead of restoring the outer one's.
 */
#include "tests/updater/updater_world.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <sstream>

#include "common/file_handle.h"
#include "tests/support/log_file.h"

#include "common/replace_by_copy.h"
#include "updater/program_folder.h"

namespace updatertest {

ProgramFolderScope::ProgramFolderScope() { tarnex::SetProgramFolder(dir_.path()); }
ProgramFolderScope::~ProgramFolderScope() { tarnex::SetProgramFolder({}); }

std::vector<std::string> ProgramFolderScope::LogMessages() const {
  const std::string text = testsupport::ReadDailyLogs(dir_.path(), "Tarnex");
  std::vector<std::string> out;
  // Entries are "yyyy-MM-dd HH:mm:ss: message\r\n".
  size_t pos = 0;
  while (pos < text.size()) {
    size_t next = text.find("\r\n", pos);
    // "Finish Update" carries its own CRLF: an empty line follows it.
    if (next == std::string::npos) next = text.size();
    // The stamp is 19 characters and ": " makes 21, so the message starts at index 21. Lines
    // without a '-' at 4 and a ':' at 19 are kept whole, such as the later lines of a multi-line
    // message.
    std::string line = text.substr(pos, next - pos);
    if (line.size() > 21 && line[4] == '-' && line[19] == ':') line = line.substr(21);
    out.push_back(line);
    pos = next + 2;
  }
  return out;
}

void World::WritePasswordFile(const char* password) const {
  const std::string file = folder.dir().Write("tarnex.password", std::string(password) + "\n");
  ::chmod(file.c_str(), 0600);
}

void World::GiveArchiveTo(uid_t user) const {
  const std::string downloads = folder / "downloads";
  // ADD_FAILURE does not return, so the second path is still tried and each failure is named. The
  // user's id serves as the group id too.
  for (const std::string& path : {downloads, archive}) {
    if (::chown(path.c_str(), user, user) != 0) ADD_FAILURE() << "cannot give " << path << " to user " << user;
  }
  // The user reaches its folder as through a home folder.
  ::chmod(folder.dir().path().c_str(), 0755);
}

void RecordingListener::OpenError(int32_t no, const std::string& msg, const std::string& file) {
  events.push_back("OpenError " + std::to_string(no) + " " + msg);
}
void RecordingListener::ProcessError(int32_t no, const std::string& msg, const std::string& file) {
  events.push_back("ProcessError " + std::to_string(no) + " " + msg + " [" + file + "]");
}
void RecordingListener::CommentError(int32_t no, const std::string& msg, const std::string& file) {
  events.push_back("CommentError " + std::to_string(no) + " " + msg);
}
void RecordingListener::CommentFound(const std::string& file, const std::string& comment) {
  // The text is cut at the first NUL but the size counts everything, so "abc" plus a NUL is
  // recorded as "abc [4]".
  events.push_back("CommentFound " + comment.substr(0, comment.find('\0')) + " [" + std::to_string(comment.size()) + "]");
}
void RecordingListener::ProcessingFile(const std::string& name, double size, com::Date, int16_t major, int16_t minor,
                                       int32_t method, int32_t attributes) {
  std::ostringstream s;
  s << "ProcessingFile " << name << " " << static_cast<uint64_t>(size) << " " << major << "." << minor << " "
    << method;
  events.push_back(s.str());
}
void RecordingListener::MissingPassword(std::string& answer) {
  events.push_back("MissingPassword");
  answer = passwordAnswer;
}
void RecordingListener::Progress(double size, double done) {
  events.push_back("Progress " + std::to_string(static_cast<uint64_t>(done)));
}

namespace {

// Sets or clears the immutable flag; false when the file system refuses.
bool SetImmutable(const std::string& path, bool on) {
  const korm::FileHandle folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  int flags = 0;
  if (!folder.valid() || ::ioctl(folder.get(), FS_IOC_GETFLAGS, &flags) != 0) return false;
  // The flags just read are written back with one bit changed, so the folder's other flags
  // survive.
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  return ::ioctl(folder.get(), FS_IOC_SETFLAGS, &flags) == 0;
}

}  // namespace

ReadOnlyFolder::ReadOnlyFolder(std::string path) : path_(std::move(path)) {
  // Root is not stopped by mode 0555, so the immutable flag is needed for it.
  if (::geteuid() == 0) SetImmutable(path_, true);
  else ::chmod(path_.c_str(), 0555);
  // Whatever was set, a file that cannot be made here says it works.
  const std::string probe = path_ + "/.probe";
  const korm::FileHandle made(::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  ready_ = !made.valid();
  if (made.valid()) ::unlink(probe.c_str());
}

ReadOnlyFolder::~ReadOnlyFolder() {
  if (::geteuid() == 0) SetImmutable(path_, false);
  else ::chmod(path_.c_str(), 0755);
}

namespace {

int g_writeError = 0;
int g_writesLeft = 0;

ssize_t FailingWrite(int fd, const void* data, size_t size) {
  // With two writes left, two reach the file and the third fails, leaving a partly written copy.
  if (g_writesLeft > 0) {
    --g_writesLeft;
    return ::write(fd, data, size);
  }
  errno = g_writeError;
  return -1;
}

}  // namespace

CopyingMoves::CopyingMoves(int writeError, int writesBeforeFailing) {
  g_writeError = writeError;
  g_writesLeft = writesBeforeFailing;
  // A write error of 0 installs no write hook, so writes then run normally and the counter is not
  // used.
  korm::CrossDeviceSeamsForTests() = {true, writeError != 0 ? &FailingWrite : nullptr};
}

CopyingMoves::~CopyingMoves() { korm::CrossDeviceSeamsForTests() = {}; }

}  // namespace updatertest
