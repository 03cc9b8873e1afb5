#include "checker/tail_cut.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fd/unique_fd.h"

namespace brivo::check {

bool Identify(const std::string& path, FileIdentity& identity) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  identity = {st.st_dev, st.st_ino};
  return true;
}

bool CutTail(const std::string& path, const FileIdentity& read, uint64_t readSize, uint64_t keep) {
  // No link is followed and no FIFO waited on.
  const plat::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_dev != read.device || st.st_ino != read.inode) return false;
  const auto size = static_cast<uint64_t>(st.st_size);
  if (size == keep) return true;
  if (size != readSize) return false;
  return ::ftruncate(fd.get(), static_cast<off_t>(keep)) == 0 && ::fsync(fd.get()) == 0;
}

}  // namespace brivo::check
