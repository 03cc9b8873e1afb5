#include "common/replace_by_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <functional>
#include <random>
#include <string>

#include "common/file_handle.h"
#include "common/write_all.h"

namespace korm {
namespace {

namespace fs = std::filesystem;

constexpr int kNameAttempts = 100;

// Makes a new item under a short name of its own in `folder` (whatever the
// length of the target's name); `make` returns 0 or the system error, and
// EEXIST means that name is taken, so another is tried. Only a name that
// nothing held before is ever used.
int32_t MakeUnique(const fs::path& folder, const std::function<int32_t(const fs::path&)>& make, fs::path& made) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = ".move-";
    for (int i = 0; i < 8; ++i) name += kLetters[pick(random)];
    const fs::path candidate = folder / name;
    const int32_t rc = make(candidate);
    if (rc == 0) made = candidate;
    if (rc != EEXIST) return rc;
  }
  return EEXIST;
}

// The bytes and permissions of a regular file into a new file beside the
// target, flushed to the disk before it takes the target's place.
int32_t CopyFileNew(const fs::path& source, const fs::path& folder, fs::path& copy) {
  const FileHandle in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!in.valid()) return errno;
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return ENOTSUP;
  FileHandle out;
  const int32_t made = MakeUnique(folder, [&](const fs::path& name) {
    out.reset(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
    return out.valid() ? 0 : errno;
  }, copy);
  if (made != 0) return made;
  std::array<char, 64 * 1024> buffer;
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    if (const int32_t rc = WriteAll(out.get(), buffer.data(), static_cast<size_t>(n), CrossDeviceSeamsForTests().write)) return rc;
  }
  if (::fchmod(out.get(), st.st_mode & 07777) != 0 || ::fsync(out.get()) != 0) return errno;
  return ::close(out.release()) == 0 ? 0 : errno;
}

int32_t CopyLinkNew(const fs::path& source, const fs::path& folder, fs::path& copy) {
  std::error_code ec;
  const fs::path points = fs::read_symlink(source, ec);
  if (ec) return ec.value();
  return MakeUnique(folder, [&](const fs::path& name) {
    return ::symlink(points.c_str(), name.c_str()) == 0 ? 0 : errno;
  }, copy);
}

}  // namespace

CrossDeviceSeams& CrossDeviceSeamsForTests() {
  static CrossDeviceSeams seams;
  return seams;
}

int32_t ReplaceByCopy(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  const bool link = fs::is_symlink(fs::symlink_status(source, ec));
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  fs::path copy;
  int32_t rc = link ? CopyLinkNew(source, folder, copy) : CopyFileNew(source, folder, copy);
  if (rc == 0 && ::rename(copy.c_str(), target.c_str()) != 0) rc = errno;
  if (rc != 0) {
    if (!copy.empty()) ::unlink(copy.c_str());
    return rc;
  }
  fs::remove(source, ec);
  return ec ? ec.value() : 0;
}

}  // namespace korm
