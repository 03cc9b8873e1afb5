/*
 * Reads whole files into memory and writes them whole, turning a failed call's errno into an image
 * layer error that names the path and carries the caller's source. A read by path opens the file
 * and hands the descriptor to the same loop that serves callers who already hold one; writing is
 * left to plat::WriteFileBeside.
 */
#include "platform/image/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/com/write_error.h"
#include "platform/fd/file_beside.h"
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
  throw com::WriteError(kErrImageWrite, source, "Cannot write " + path + ": " + std::strerror(err), err);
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
  // Opening a directory read-only succeeds, so it is refused here, before any read, and ends as
  // kErrImageData.
  if (S_ISDIR(st.st_mode)) RaiseReadError(EISDIR, path, source);
  std::vector<uint8_t> bytes;
  // Only a hint: the loop runs until read returns 0, so a file that has grown since fstat is still
  // read to its end.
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

void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, const std::string& source) {
  // Zero means written; any other value is passed on as an errno.
  if (const int32_t rc = plat::WriteFileBeside(path, bytes)) RaiseWriteError(rc, path, source);
}

}  // namespace img
