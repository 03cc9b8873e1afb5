#include "common/move_at.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "common/file_handle.h"
#include "common/replace_by_copy.h"
#include "common/shell_file_operation.h"
#include "common/tree_at.h"

namespace korm {
namespace {

std::string Child(const FolderAt& folder, const std::string& name) {
  return folder.path.empty() ? name : folder.path + "/" + name;
}

bool SameItem(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

int32_t MoveAt::Mark(int32_t rc, const std::string& at) {
  if (rc != 0 && failedAt_.empty()) failedAt_ = at;
  return rc;
}

std::string MoveAt::Checked(const std::string& path, int fd, const struct stat& st) {
  if (!check_) return {};
  std::string why = check_(path, fd, st);
  if (!why.empty() && refusal_.empty()) refusal_ = why;
  return why;
}

int32_t MoveAt::Conflict(const FolderAt& source, const std::string& name, const FolderAt& target,
                         const std::string& targetName) {
  const std::string sourcePath = Child(source, name);
  const std::string targetPath = Child(target, targetName);
  struct stat s {}, t {};
  if (::fstatat(source.fd, name.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0) return Mark(errno, sourcePath);
  {
    // The check reads the item it was given the stat of, not a name.
    const FileHandle item(::openat(target.fd, targetName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!item.valid()) return errno == ENOENT ? 0 : Mark(errno, targetPath);
    if (::fstat(item.get(), &t) != 0) return Mark(errno, targetPath);
    if (!Checked(targetPath, item.get(), t).empty()) return Mark(EPERM, targetPath);
  }
  const bool sourceIsDir = S_ISDIR(s.st_mode);
  const bool targetIsDir = S_ISDIR(t.st_mode);
  if (sourceIsDir != targetIsDir) return Mark(targetIsDir ? EISDIR : ENOTDIR, targetPath);
  if (!S_ISLNK(t.st_mode) && SameItem(s, t)) return 0;
  if (!sourceIsDir) return (flags_ & kFofNoConfirmation) ? 0 : Mark(EEXIST, targetPath);
  const FileHandle from = OpenFolderAt(source.fd, name);
  if (!from.valid()) return Mark(errno, sourcePath);
  const FileHandle into = OpenFolderAt(target.fd, targetName);
  if (!into.valid()) return Mark(errno, targetPath);
  return ConflictChildren({from.get(), sourcePath}, {into.get(), targetPath});
}

int32_t MoveAt::ConflictChildren(const FolderAt& source, const FolderAt& target) {
  std::vector<std::string> names;
  if (const int32_t rc = ListFolderAt(source.fd, names)) return Mark(rc, source.path);
  for (const auto& name : names)
    if (const int32_t rc = Conflict(source, name, target, name)) return rc;
  return 0;
}

int32_t MoveAt::Move(const FolderAt& source, const std::string& name, const FolderAt& target,
                     const std::string& targetName) {
  return Mark(MoveOne(source, name, target, targetName), Child(target, targetName));
}

int32_t MoveAt::MoveChildren(const FolderAt& source, const FolderAt& target) {
  std::vector<std::string> names;
  if (const int32_t rc = ListFolderAt(source.fd, names)) return Mark(rc, source.path);
  for (const auto& name : names)
    if (const int32_t rc = Move(source, name, target, name)) return rc;
  return 0;
}

// Folder into folder: the existing target, opened without following a
// link and checked again as opened, takes the items one by one; the
// emptied source goes.
int32_t MoveAt::MergeFolder(const FolderAt& source, const std::string& name, const FolderAt& target,
                            const std::string& targetName) {
  const std::string sourcePath = Child(source, name);
  const std::string targetPath = Child(target, targetName);
  const FileHandle from = OpenFolderAt(source.fd, name);
  if (!from.valid()) return Mark(errno, sourcePath);
  const FileHandle into = OpenFolderAt(target.fd, targetName);
  if (!into.valid()) return errno == ELOOP ? ENOTDIR : errno;
  struct stat t {};
  if (::fstat(into.get(), &t) != 0) return errno;
  if (!Checked(targetPath, into.get(), t).empty()) return EPERM;
  if (const int32_t rc = MoveChildren({from.get(), sourcePath}, {into.get(), targetPath})) return rc;
  return Mark(::unlinkat(source.fd, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno, sourcePath);
}

int32_t MoveAt::MoveOne(const FolderAt& source, const std::string& name, const FolderAt& target,
                        const std::string& targetName) {
  struct stat s {}, t {};
  if (::fstatat(source.fd, name.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  const bool sourceIsDir = S_ISDIR(s.st_mode);
  if (::fstatat(target.fd, targetName.c_str(), &t, AT_SYMLINK_NOFOLLOW) == 0) {
    const bool targetIsDir = S_ISDIR(t.st_mode);
    if (sourceIsDir != targetIsDir) return targetIsDir ? EISDIR : ENOTDIR;
    if (!S_ISLNK(t.st_mode) && SameItem(s, t)) return 0;
    if (sourceIsDir) return MergeFolder(source, name, target, targetName);
    if (!(flags_ & kFofNoConfirmation)) return EEXIST;
  } else if (errno != ENOENT) {
    return errno;
  }
  if (!CrossDeviceSeamsForTests().everyMoveCrossesFileSystems) {
    if (::renameat(source.fd, name.c_str(), target.fd, targetName.c_str()) == 0) {
      ++changed_;
      return 0;
    }
    if (errno != EXDEV) return errno;
  }
  // No rename reaches another file system: folders are made and filled
  // item by item, and each file is replaced by a copy renamed into place.
  if (!sourceIsDir) {
    const int32_t rc = ReplaceByCopyAt(source.fd, name, target.fd, targetName);
    if (rc == 0) ++changed_;
    return rc;
  }
  if (::mkdirat(target.fd, targetName.c_str(), s.st_mode & 07777) == 0) ++changed_;
  else if (errno != EEXIST) return errno;
  return MergeFolder(source, name, target, targetName);
}

}  // namespace korm
