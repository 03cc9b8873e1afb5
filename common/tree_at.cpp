#include "common/tree_at.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace korm {

FileHandle OpenFolderAt(int dir, const std::string& name) {
  return FileHandle(::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

int32_t ListFolderAt(int dir, std::vector<std::string>& names) {
  // The stream reads through a descriptor of its own, so `dir` stays as it was.
  FileHandle copy(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!copy.valid()) return errno;
  const std::unique_ptr<DIR, int (*)(DIR*)> stream(::fdopendir(copy.get()), &::closedir);
  if (!stream) return errno;
  copy.release();  // the stream closes it now
  names.clear();
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(stream.get());
    if (!entry) break;
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  if (errno != 0) return errno;
  // In the order of their names, as a listing shows them.
  std::sort(names.begin(), names.end());
  return 0;
}

namespace {

// Empties the folder held by `folder`. Whatever the depth, only the folder
// worked in is held open: a folder's descriptor is given back while its
// subfolder is emptied and taken again through the subfolder's "..", which
// must be the very folder left (else another process moved things, and the
// removal stops).
int32_t EmptyFolder(FileHandle& folder) {
  std::vector<std::string> names;
  if (const int32_t rc = ListFolderAt(folder.get(), names)) return rc;
  for (const auto& child : names) {
    struct stat st {};
    if (::fstatat(folder.get(), child.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      return errno;
    }
    if (!S_ISDIR(st.st_mode)) {
      if (::unlinkat(folder.get(), child.c_str(), 0) != 0 && errno != ENOENT) return errno;
      continue;
    }
    struct stat self {};
    if (::fstat(folder.get(), &self) != 0) return errno;
    FileHandle sub = OpenFolderAt(folder.get(), child);
    if (!sub.valid()) return errno;
    folder.reset();
    const int32_t emptied = EmptyFolder(sub);
    folder.reset(::openat(sub.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat back {};
    if (!folder.valid() || ::fstat(folder.get(), &back) != 0) return errno;
    if (back.st_dev != self.st_dev || back.st_ino != self.st_ino) return ESTALE;
    sub.reset();
    if (emptied != 0) return emptied;
    if (::unlinkat(folder.get(), child.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) return errno;
  }
  return 0;
}

}  // namespace

int32_t RemoveTreeAt(int dir, const std::string& name) {
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT ? 0 : errno;
  {
    FileHandle folder = OpenFolderAt(dir, name);
    if (!folder.valid()) return errno;
    if (const int32_t rc = EmptyFolder(folder)) return rc;
  }
  return ::unlinkat(dir, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT ? 0 : errno;
}

}  // namespace korm
