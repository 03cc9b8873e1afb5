#include "platform/fd/file_beside.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <random>
#include <utility>

#include "platform/fd/beside_names.h"
#include "platform/fd/held_files.h"
#include "platform/fd/write_all.h"

namespace plat {
namespace {

constexpr int kNameAttempts = 100;

std::string Candidate(const std::string& target, std::mt19937& random) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string letters;
  for (std::size_t i = 0; i < kBesideLetterCount; ++i) letters += kLetters[pick(random)];
  const std::filesystem::path path(target);
  return (path.parent_path() / BesideName(path.filename().string(), letters)).string();
}

}  // namespace

FileBeside::FileBeside(std::string target, mode_t mode) : target_(std::move(target)) {
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = Candidate(target_, random);
    fd_.reset(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode));
    if (fd_.valid()) {
      path_ = std::move(candidate);
      return;
    }
    if (errno != EEXIST) break;
  }
  error_ = errno;
}

FileBeside::~FileBeside() {
  fd_.reset();
  if (!moved_ && !path_.empty()) ::unlink(path_.c_str());
}

int32_t FileBeside::SetMode(mode_t mode) {
  if (error_ == 0 && !fd_.valid()) error_ = EBADF;
  if (error_ == 0 && ::fchmod(fd_.get(), mode) != 0) error_ = errno;
  return error_;
}

int32_t FileBeside::Add(std::string_view bytes) {
  if (error_ == 0 && !fd_.valid()) error_ = EBADF;
  if (error_ != 0) return error_;
  return error_ = WriteAll(fd_.get(), bytes.data(), bytes.size());
}

int32_t FileBeside::Close() {
  if (error_ != 0 || !fd_.valid()) return error_;
  // A disk that took the bytes only into its cache says so here, not later.
  if (::fsync(fd_.get()) != 0) return error_ = errno;
  if (::close(fd_.release()) != 0) error_ = errno;
  return error_;
}

int32_t FileBeside::Write(std::string_view bytes) {
  if (Add(bytes) != 0) return error_;
  return Close();
}

int32_t FileBeside::MoveOver() {
  if (Close() != 0) return error_;
  if (!WhyHeld(target_).empty()) return error_ = EEXIST;
  if (::rename(path_.c_str(), target_.c_str()) != 0) return error_ = errno;
  moved_ = true;
  SyncFolder();
  return 0;
}

int32_t FileBeside::MoveIfMissing(bool& taken) {
  taken = false;
  if (Close() != 0) return error_;
  int rc = ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without the flag: a hard link is made only where none is.
    rc = ::link(path_.c_str(), target_.c_str());
  } else if (rc == 0) {
    moved_ = true;
  }
  if (rc != 0) {
    if (errno == EEXIST) return 0;
    return error_ = errno;
  }
  taken = true;
  SyncFolder();
  return 0;
}

void FileBeside::SyncFolder() const {
  // The move itself lasts through a loss of power; a failure here loses nothing written.
  const std::string folder = std::filesystem::path(target_).parent_path().string();
  const UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
}

int32_t WriteFileBeside(const std::string& target, std::string_view bytes, mode_t mode) {
  FileBeside file(target, mode);
  file.Write(bytes);
  return file.MoveOver();
}

int32_t CopyFileBeside(const std::string& source, const std::string& target, bool replace) {
  // Never waits on a FIFO or device standing at the source's name.
  const UniqueFd in(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!in.valid()) return errno;
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP;
  FileBeside copy(target, st.st_mode & 0777);
  std::array<char, 64 * 1024> buffer;
  while (copy.error() == 0) {
    const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    copy.Add(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
  if (replace) return copy.MoveOver();
  bool taken = false;
  if (const int32_t rc = copy.MoveIfMissing(taken)) return rc;
  return taken ? 0 : EEXIST;
}

}  // namespace plat
