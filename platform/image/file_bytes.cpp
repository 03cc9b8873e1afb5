#include "platform/image/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

#include "platform/fd/unique_fd.h"
#include "platform/image/image_error.h"

namespace img {

namespace {

[[noreturn]] void RaiseReadError(int err, const std::string& path, const std::string& source) {
  const std::string reason = std::strerror(err);
  if (err == ENOENT || err == ENOTDIR) com::Raise(com::kErrFileNotFound, source, "File not found: " + path);
  if (err == EACCES || err == EPERM) com::Raise(com::kErrPermissionDenied, source, "Permission denied: " + path);
  com::Raise(kErrImageData, source, "Cannot read " + path + ": " + reason);
}

[[noreturn]] void RaiseWriteError(int err, const std::string& path, const std::string& source) {
  com::Raise(kErrImageWrite, source, "Cannot write " + path + ": " + std::strerror(err));
}

std::string UniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937 rng{std::random_device{}()};
  char buf[64];
  std::snprintf(buf, sizeof buf, ".%d.%u.%08x.tmp", static_cast<int>(::getpid()), counter.fetch_add(1),
                static_cast<unsigned>(rng()));
  return buf;
}

}  // namespace

std::vector<uint8_t> ReadFileBytes(const std::string& path, const std::string& source) {
  plat::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) RaiseReadError(errno, path, source);
  return ReadOpenFileBytes(fd.get(), path, source);
}

std::vector<uint8_t> ReadOpenFileBytes(int fd, const std::string& path, const std::string& source) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) RaiseReadError(errno, path, source);
  if (S_ISDIR(st.st_mode)) RaiseReadError(EISDIR, path, source);
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseReadError(errno, path, source);
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return bytes;
}

AtomicFile::AtomicFile(std::string target, std::string source)
    : target_(std::move(target)), source_(std::move(source)) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string candidate = target_ + UniqueSuffix();
    // 0666 under the process umask, as a plain create of the target would be.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      temp_ = std::move(candidate);
      return;
    }
    if (errno != EEXIST) RaiseWriteError(errno, target_, source_);
  }
  RaiseWriteError(EEXIST, target_, source_);
}

AtomicFile::~AtomicFile() {
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void AtomicFile::Commit() {
  if (::rename(temp_.c_str(), target_.c_str()) != 0) RaiseWriteError(errno, target_, source_);
  committed_ = true;
}

void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, const std::string& source) {
  AtomicFile file(path, source);
  {
    plat::UniqueFd fd(::open(file.TempPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (fd.get() < 0) RaiseWriteError(errno, path, source);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        RaiseWriteError(errno, path, source);
      }
      done += static_cast<std::size_t>(n);
    }
    if (::close(fd.release()) != 0) RaiseWriteError(errno, path, source);
  }
  file.Commit();
}

}  // namespace img
