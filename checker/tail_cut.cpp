#include "checker/tail_cut.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "checker/file_access.h"
#include "platform/fd/unique_fd.h"

namespace brivo::check {

bool CutTail(const std::string& path, const FileIdentity& read, uint64_t readSize, uint64_t keep, std::string* why,
             FileIdentity* cut) {
  const auto refuse = [&](const std::string& text) {
    if (why) *why = text;
    return false;
  };
  const std::string notRead = "the path no longer holds the file read";
  // No link is followed, no FIFO waited on, and another's lock waited for
  // a short while alone. Checks of one file at once cut it one after
  // another, so a later one finds it cut and leaves it be: a cut to the
  // length it has already still changes its times, under the verdict of
  // the one that cut it. A file system without such locks is cut as before.
  std::string unopened;
  bool noFile = false;
  const plat::UniqueFd fd = OpenRegular(path, O_WRONLY | O_NOFOLLOW, unopened, &noFile);
  if (!fd.valid()) return refuse(noFile ? notRead : unopened);
  if (std::string held; !LockWithin(fd.get(), LOCK_EX, held)) return refuse(held);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return refuse(std::strerror(errno));
  FileIdentity now;
  IdentifyOpen(fd.get(), now);
  if (now.device != read.device || now.inode != read.inode) return refuse(notRead);
  const auto done = [&] { return cut == nullptr || IdentifyOpen(fd.get(), *cut) || refuse(std::strerror(errno)); };
  if (now.size == keep) return done();
  if (st.st_nlink > 1) return refuse("the file has more than one name");
  if (now.size != readSize) return refuse(notRead);
  // Rewritten in place at its length, or grown and cut back: what it
  // holds now was never checked, or what was added would be lost.
  if (!SameTimes(now, read)) return refuse("the file changed after it was read");
  if (::ftruncate(fd.get(), static_cast<off_t>(keep)) != 0) return refuse(std::string("the cut failed: ") + std::strerror(errno));
  // The file is cut as every reader sees it; the flush makes it last.
  ::fsync(fd.get());
  return done();
}

}  // namespace brivo::check
