#include "checker/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>
#include <utility>

#include "checker/check_protocol.h"

namespace brivo::check {

namespace {

[[noreturn]] void Fail(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

ReplacingFile::ReplacingFile(std::string target) : target_(std::move(target)) {
  std::random_device random;
  for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
    std::string candidate = RewriteName(target_, static_cast<uint32_t>(random()));
    fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ >= 0) path_ = std::move(candidate);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) Fail("cannot make a file beside " + target_);
  // The rewrite keeps the file's permissions.
  struct stat st {};
  if (::stat(target_.c_str(), &st) != 0 || ::fchmod(fd_, st.st_mode & 07777) != 0) Fail("cannot make a file beside " + target_);
}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !path_.empty()) ::unlink(path_.c_str());
}

void ReplacingFile::Commit() {
  if (::fsync(fd_) != 0) Fail("cannot write " + path_);
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) Fail("cannot write " + path_);
  if (::rename(path_.c_str(), target_.c_str()) != 0) Fail("cannot put the rewrite in place of " + target_);
  committed_ = true;
}

}  // namespace brivo::check
