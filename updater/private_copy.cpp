#include "updater/private_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

#include "platform/fd/write_all.h"
#include "updater/program_folder.h"
#include "updater/rar_prepare.h"

namespace tarnex {
namespace {

// Where the file system offers no unnamed file: a name of the updater's own
// in its own folder, gone again at once (one updater runs at a time).
korm::FileHandle NewUnnamed(int folder) {
  korm::FileHandle out(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (out.valid() || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return out;
  ::unlinkat(folder, kPrivateCopyName, 0);
  out.reset(::openat(folder, kPrivateCopyName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.valid() && ::unlinkat(folder, kPrivateCopyName, 0) != 0) return {};
  return out;
}

// Copies bytes [at, end) or until the file ends sooner, counting them in
// `copied`; 0 or the error.
int CopyRange(int from, int to, off_t at, off_t end, off_t& copied) {
  std::array<uint8_t, 64 * 1024> buffer;
  while (at < end) {
    const size_t want = static_cast<size_t>(std::min<off_t>(end - at, static_cast<off_t>(buffer.size())));
    const ssize_t got = ::pread(from, buffer.data(), want, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    if (::lseek(to, at, SEEK_SET) < 0) return errno;
    if (const int error = plat::WriteAll(to, buffer.data(), static_cast<size_t>(got))) return error;
    at += got;
    copied += got;
  }
  return 0;
}

}  // namespace

korm::FileHandle PrivateCopy(int from, int folder, bool& holes) {
  holes = false;
  struct stat st {};
  if (::fstat(from, &st) != 0) return {};
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return {};
  }
  korm::FileHandle out = NewUnnamed(folder);
  if (!out.valid()) return {};
  uint8_t head[kRarSignatureSize] = {};
  ssize_t got = 0;
  do got = ::pread(from, head, sizeof head, 0);
  while (got < 0 && errno == EINTR);
  if (got < 0) return {};
  const off_t end = HasRarSignature(head, static_cast<size_t>(got)) ? st.st_size : got;
  // Only the data the file holds is read and written; a sparse file that
  // claims gigabytes costs what it holds, and is refused below.
  off_t copied = 0;
  for (off_t at = 0; at < end;) {
    off_t data = ::lseek(from, at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;
    if (data < 0) data = at;
    off_t hole = ::lseek(from, data, SEEK_HOLE);
    if (hole < 0 || hole > end) hole = end;
    if (data >= end) break;
    if (const int error = CopyRange(from, out.get(), data, hole, copied)) {
      errno = error;
      return {};
    }
    at = std::max(hole, data + 1);
  }
  // Its entries are decrypted in memory of root's own, as large as they
  // claim: no downloaded archive has holes, and one that claims more than
  // it holds (or was cut while read) is not read.
  if (copied < end) {
    holes = true;
    errno = EINVAL;
    return {};
  }
  if (::ftruncate(out.get(), std::min<off_t>(end, st.st_size)) != 0) return {};
  return out;
}

}  // namespace tarnex
