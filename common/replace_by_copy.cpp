#include "common/replace_by_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <functional>
#include <random>
#include <string_view>
#include <vector>

#include "common/file_handle.h"
#include "common/tree_at.h"
#include "platform/fd/write_all.h"

namespace korm {
namespace {

constexpr int kNameAttempts = 100;
constexpr std::string_view kCopyPrefix = ".move-";
constexpr size_t kCopyLetters = 8;
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// Makes a new item under a short name of its own in `dir` (whatever the
// length of the target's name); `make` returns 0 or the system error, and
// EEXIST means that name is taken, so another is tried. Only a name that
// nothing held before is ever used.
int32_t MakeUnique(const std::function<int32_t(const std::string&)>& make, std::string& made) {
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name(kCopyPrefix);
    for (size_t i = 0; i < kCopyLetters; ++i) name += kLetters[pick(random)];
    const int32_t rc = make(name);
    if (rc == 0) made = name;
    if (rc != EEXIST) return rc;
  }
  return EEXIST;
}

// The bytes, owner and permissions of a regular file into a new file beside the
// target, flushed to the disk before it takes the target's place.
int32_t CopyFileNew(int sourceDir, const std::string& source, int dir, std::string& copy) {
  const FileHandle in(
      ::openat(sourceDir, source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!in.valid()) return errno;
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return ENOTSUP;
  FileHandle out;
  const int32_t made = MakeUnique([&](const std::string& name) {
    out.reset(::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
    return out.valid() ? 0 : errno;
  }, copy);
  if (made != 0) return made;
  std::array<char, 64 * 1024> buffer;
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    if (const int32_t rc = plat::WriteAll(out.get(), buffer.data(), static_cast<size_t>(n), CrossDeviceSeamsForTests().write)) return rc;
  }
  // Owner and group as the source has them, as far as the system lets this
  // process give them (as mv does), before the mode, which a change of
  // owner may cut.
  if (::fchown(out.get(), st.st_uid, st.st_gid) != 0 && errno != EPERM) return errno;
  if (::fchmod(out.get(), st.st_mode & 07777) != 0 || ::fsync(out.get()) != 0) return errno;
  return ::close(out.release()) == 0 ? 0 : errno;
}

int32_t CopyLinkNew(int sourceDir, const std::string& source, int dir, std::string& copy) {
  std::vector<char> points(4096);
  for (;;) {
    const ssize_t n = ::readlinkat(sourceDir, source.c_str(), points.data(), points.size());
    if (n < 0) return errno;
    if (static_cast<size_t>(n) < points.size()) {
      points.resize(static_cast<size_t>(n));
      break;
    }
    points.resize(points.size() * 2);
  }
  points.push_back('\0');
  return MakeUnique([&](const std::string& name) {
    return ::symlinkat(points.data(), dir, name.c_str()) == 0 ? 0 : errno;
  }, copy);
}

}  // namespace

CrossDeviceSeams& CrossDeviceSeamsForTests() {
  static CrossDeviceSeams seams;
  return seams;
}

int32_t ReplaceByCopyAt(int sourceDir, const std::string& source, int targetDir, const std::string& target) {
  struct stat st {};
  if (::fstatat(sourceDir, source.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  std::string copy;
  int32_t rc = S_ISLNK(st.st_mode) ? CopyLinkNew(sourceDir, source, targetDir, copy)
                                   : CopyFileNew(sourceDir, source, targetDir, copy);
  if (rc == 0 && ::renameat(targetDir, copy.c_str(), targetDir, target.c_str()) != 0) rc = errno;
  if (rc != 0) {
    if (!copy.empty()) ::unlinkat(targetDir, copy.c_str(), 0);
    return rc;
  }
  return ::unlinkat(sourceDir, source.c_str(), 0) == 0 || errno == ENOENT ? 0 : errno;
}

}  // namespace korm
