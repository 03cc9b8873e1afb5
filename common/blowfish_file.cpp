// The file forms of clsBlowfish: IV, then CBC blocks; the last plaintext
// block carries the pad count (1 to 8) in its last byte.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "common/blowfish.h"
#include "platform/fd/write_all.h"
#include "platform/com/error.h"

namespace korm {
namespace {

using blowfish::kBlockSize;

// Whole blocks, so only the read that meets the end is short.
constexpr std::size_t kChunkSize = 64 * 1024;
static_assert(kChunkSize % kBlockSize == 0);

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&&) = delete;
  int get() const { return fd_; }
  // Closes now, so a failed close (a write the kernel could not finish) is seen.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

[[noreturn]] void FileUnavailable(const char* source) { com::Raise(com::kErrDeviceUnavailable, source); }

// The input is read under a shared lock: a file another writer holds, or
// the output of this same call, is refused rather than read half-written.
FileDescriptor OpenInput(std::string_view path, const char* source) {
  FileDescriptor fd(::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) FileUnavailable(source);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) FileUnavailable(source);
  if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0) FileUnavailable(source);
  // File lengths are kept as signed 32-bit numbers.
  if (st.st_size > std::numeric_limits<int32_t>::max()) com::Raise(com::kErrOverflow, source);
  return fd;
}

// The output is truncated only once the exclusive lock is held, so a file
// that another writer holds is left as it was.
FileDescriptor OpenOutput(std::string_view path, const char* source) {
  FileDescriptor fd(::open(std::string(path).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
  if (fd.get() < 0) FileUnavailable(source);
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) FileUnavailable(source);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) FileUnavailable(source);
  if (S_ISREG(st.st_mode) && ::ftruncate(fd.get(), 0) != 0) FileUnavailable(source);
  return fd;
}

// Reads up to `size` bytes, fewer only at the end of the file.
std::size_t ReadFull(int fd, uint8_t* data, std::size_t size, const char* source) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FileUnavailable(source);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void WriteAll(int fd, const uint8_t* data, std::size_t size, const char* source) {
  if (plat::WriteAll(fd, data, size) != 0) FileUnavailable(source);
}

}  // namespace

bool clsBlowfish::EncodeCBCToFile(std::string_view sFileIn, std::string_view sFileOut) {
  static constexpr const char* kSource = "clsBlowfish.EncodeCBCToFile";
  FileDescriptor in = OpenInput(sFileIn, kSource);
  FileDescriptor out = OpenOutput(sFileOut, kSource);

  Block chain = TakeIV();
  WriteAll(out.get(), chain.data(), chain.size(), kSource);

  std::vector<uint8_t> buffer(kChunkSize);
  uint64_t total = 0;
  for (;;) {
    const std::size_t n = ReadFull(in.get(), buffer.data(), buffer.size(), kSource);
    const std::size_t full = n / kBlockSize;
    EncipherCbc(buffer.data(), buffer.data(), full, chain);
    WriteAll(out.get(), buffer.data(), full * kBlockSize, kSource);
    const std::size_t rest = n % kBlockSize;
    const bool atEnd = n < buffer.size();
    total += full * kBlockSize;
    if (!atEnd) continue;
    if (total == 0 && rest == 0) break;  // an empty file: the IV alone
    // The last block: the remaining bytes, then what the block buffer held
    // (the previous ciphertext block, zeros for a one-block file), then the
    // pad count. A length that is a multiple of 8 gets a whole block with
    // count 8, so its last real block is never read as padded.
    Block last{};
    if (total > 0) last = chain;
    std::copy_n(buffer.data() + full * kBlockSize, rest, last.begin());
    last[kBlockSize - 1] = static_cast<uint8_t>(kBlockSize - rest);
    EncipherCbc(last.data(), last.data(), 1, chain);
    WriteAll(out.get(), last.data(), last.size(), kSource);
    break;
  }
  if (!out.Close()) FileUnavailable(kSource);
  return true;
}

bool clsBlowfish::DecodeCBCFromFile(std::string_view sFileIn, std::string_view sFileOut) const {
  static constexpr const char* kSource = "clsBlowfish.DecodeCBCFromFile";
  FileDescriptor in = OpenInput(sFileIn, kSource);
  FileDescriptor out = OpenOutput(sFileOut, kSource);

  Block chain;
  if (ReadFull(in.get(), chain.data(), chain.size(), kSource) == chain.size()) {
    // The last block is held back until the end is seen: only it carries the count.
    std::vector<uint8_t> buffer(kChunkSize);
    Block pending;
    bool havePending = false;
    for (;;) {
      const std::size_t n = ReadFull(in.get(), buffer.data(), buffer.size(), kSource);
      const std::size_t full = n / kBlockSize;  // a trailing partial block is ignored
      if (full > 0) {
        DecipherCbc(buffer.data(), buffer.data(), full, chain);
        if (havePending) WriteAll(out.get(), pending.data(), pending.size(), kSource);
        WriteAll(out.get(), buffer.data(), (full - 1) * kBlockSize, kSource);
        std::copy_n(buffer.data() + (full - 1) * kBlockSize, kBlockSize, pending.begin());
        havePending = true;
      }
      if (n < buffer.size()) break;
    }
    if (havePending) {
      const uint8_t count = pending[kBlockSize - 1];
      const std::size_t keep = (count >= 1 && count <= kBlockSize) ? kBlockSize - count : kBlockSize;
      WriteAll(out.get(), pending.data(), keep, kSource);
    }
  }
  if (!out.Close()) FileUnavailable(kSource);
  return true;
}

}  // namespace korm
