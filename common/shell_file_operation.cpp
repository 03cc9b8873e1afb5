#include "common/shell_file_operation.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "common/file_find.h"
#include "common/replace_by_copy.h"

namespace korm {
namespace {

namespace fs = std::filesystem;

struct Job {
  fs::path source;
  fs::path target;
};

int32_t Code(const std::error_code& ec) {
  if (!ec) return 0;
  return ec.value() != 0 ? ec.value() : EIO;
}

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

bool IsDirectory(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(fs::status(p, ec));
}

// A folder itself, not a link to one: a move never goes through a link, so
// it can never put anything where the link points.
bool IsRealDirectory(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(p, ec));
}

// True when `inner` is `outer` or lies inside it.
bool IsWithin(const fs::path& inner, const fs::path& outer) {
  std::error_code ec;
  const fs::path a = fs::weakly_canonical(fs::absolute(inner, ec), ec);
  const fs::path b = fs::weakly_canonical(fs::absolute(outer, ec), ec);
  if (ec) return false;
  auto ai = a.begin();
  for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
    if (bi->empty()) continue;  // a trailing separator
    if (ai == a.end() || *ai != *bi) return false;
  }
  return true;
}

int32_t EnsureParent(const fs::path& target, int32_t flags) {
  const fs::path parent = target.parent_path();
  if (parent.empty() || IsDirectory(parent)) return 0;
  if (!(flags & kFofNoConfirmMkDir)) return ENOENT;
  std::error_code ec;
  fs::create_directories(parent, ec);
  return Code(ec);
}

int32_t CopyItem(const Job& job, int32_t flags) {
  const bool overwrite = (flags & kFofNoConfirmation) != 0;
  std::error_code ec;
  if (IsDirectory(job.source)) {
    if (IsWithin(job.target, job.source)) return EINVAL;
    if (Exists(job.target) && !IsDirectory(job.target)) return ENOTDIR;
    if (const int32_t rc = EnsureParent(job.target, flags)) return rc;
    auto options = fs::copy_options::recursive | fs::copy_options::copy_symlinks;
    if (overwrite) options |= fs::copy_options::overwrite_existing;
    fs::copy(job.source, job.target, options, ec);
    return Code(ec);
  }
  if (Exists(job.target)) {
    if (IsDirectory(job.target)) return EISDIR;
    if (!overwrite) return EEXIST;
    if (fs::equivalent(job.source, job.target, ec)) return EINVAL;
  }
  if (const int32_t rc = EnsureParent(job.target, flags)) return rc;
  fs::copy_file(job.source, job.target, overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none, ec);
  return Code(ec);
}

// The item a failed operation stopped at; the first (innermost) one set wins.
class FailedAt {
 public:
  explicit FailedAt(std::string* path) : path_(path) {}
  int32_t Mark(int32_t rc, const fs::path& at) const {
    if (rc != 0 && path_ && path_->empty()) *path_ = at.string();
    return rc;
  }

 private:
  std::string* path_;
};

// What a move would refuse by its own rules (a folder onto a file or a link,
// a file onto a folder, a folder into itself, a file it may not replace),
// looked for over the whole tree before anything moves.
int32_t MoveConflict(const Job& job, int32_t flags, const FailedAt& failed) {
  const bool sourceIsDir = IsRealDirectory(job.source);
  if (sourceIsDir && IsWithin(job.target, job.source) && !IsWithin(job.source, job.target))
    return failed.Mark(EINVAL, job.target);
  const fs::path parent = job.target.parent_path();
  if (!parent.empty() && Exists(parent) && !IsDirectory(parent)) return failed.Mark(ENOTDIR, parent);
  if (!Exists(job.target)) return 0;
  const bool targetIsDir = IsRealDirectory(job.target);
  if (sourceIsDir != targetIsDir) return failed.Mark(targetIsDir ? EISDIR : ENOTDIR, job.target);
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(job.target, ec)) && fs::equivalent(job.source, job.target, ec)) return 0;
  if (!sourceIsDir) return (flags & kFofNoConfirmation) ? 0 : failed.Mark(EEXIST, job.target);
  for (const auto& entry : fs::directory_iterator(job.source, ec))
    if (const int32_t rc = MoveConflict({entry.path(), job.target / entry.path().filename()}, flags, failed))
      return rc;
  return failed.Mark(Code(ec), job.source);
}

int32_t MoveAcrossFileSystems(const Job& job, int32_t flags, const FailedAt& failed);
int32_t MoveItem(const Job& job, int32_t flags, const FailedAt& failed);

// Moves every item of the source folder into the existing target folder,
// then removes the emptied source.
int32_t MoveChildren(const Job& job, int32_t flags, const FailedAt& failed) {
  std::error_code ec;
  std::vector<fs::path> children;
  for (const auto& entry : fs::directory_iterator(job.source, ec)) children.push_back(entry.path());
  if (ec) return failed.Mark(Code(ec), job.source);
  for (const auto& child : children)
    if (const int32_t rc = MoveItem({child, job.target / child.filename()}, flags, failed)) return rc;
  fs::remove(job.source, ec);
  return failed.Mark(Code(ec), job.source);
}

int32_t MoveOne(const Job& job, int32_t flags, const FailedAt& failed);

// A link, source or target, is moved or replaced as the link itself.
int32_t MoveItem(const Job& job, int32_t flags, const FailedAt& failed) {
  return failed.Mark(MoveOne(job, flags, failed), job.target);
}

int32_t MoveOne(const Job& job, int32_t flags, const FailedAt& failed) {
  const bool sourceIsDir = IsRealDirectory(job.source);
  if (sourceIsDir && IsWithin(job.target, job.source) && !IsWithin(job.source, job.target)) return EINVAL;
  if (const int32_t rc = EnsureParent(job.target, flags)) return rc;
  std::error_code ec;
  if (Exists(job.target)) {
    const bool targetIsDir = IsRealDirectory(job.target);
    if (sourceIsDir != targetIsDir) return targetIsDir ? EISDIR : ENOTDIR;
    if (!fs::is_symlink(fs::symlink_status(job.target, ec)) && fs::equivalent(job.source, job.target, ec)) return 0;
    // Folder onto folder: the contents merge, item by item.
    if (sourceIsDir) return MoveChildren(job, flags, failed);
    if (!(flags & kFofNoConfirmation)) return EEXIST;
  }
  if (CrossDeviceSeamsForTests().everyMoveCrossesFileSystems) return MoveAcrossFileSystems(job, flags, failed);
  fs::rename(job.source, job.target, ec);
  if (ec.value() == EXDEV) return MoveAcrossFileSystems(job, flags, failed);
  return Code(ec);
}

// No rename reaches another file system: folders are made and filled item
// by item, and each file is replaced by a copy renamed into place.
int32_t MoveAcrossFileSystems(const Job& job, int32_t flags, const FailedAt& failed) {
  std::error_code ec;
  if (IsRealDirectory(job.source)) {
    fs::create_directories(job.target, ec);
    if (ec) return Code(ec);
    return MoveChildren(job, flags, failed);
  }
  return ReplaceByCopy(job.source, job.target);
}

int32_t RenameItem(const Job& job) {
  // A rename never replaces an existing item.
  if (::renameat2(AT_FDCWD, job.source.c_str(), AT_FDCWD, job.target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return errno;
  // The file system cannot refuse by itself.
  if (Exists(job.target)) return EEXIST;
  std::error_code ec;
  fs::rename(job.source, job.target, ec);
  return Code(ec);
}

int32_t DeleteItem(const Job& job) {
  std::error_code ec;
  fs::remove_all(job.source, ec);
  return Code(ec);
}

}  // namespace

int32_t ShellFileOperation(ShellOperation op, std::string_view from, std::string_view to, int32_t flags,
                           std::string* failedAt) {
  if (failedAt) failedAt->clear();
  const FailedAt failed(failedAt);
  std::vector<Job> jobs;
  const auto slash = from.rfind('/');
  const std::string_view lastPart = slash == std::string_view::npos ? from : from.substr(slash + 1);
  if (HasWildcards(lastPart)) {
    if (op == kShellRename) return EINVAL;
    const fs::path folder = slash == std::string_view::npos ? fs::path() : fs::path(std::string(from.substr(0, slash + 1)));
    for (const auto& match : FindMatches(from))
      jobs.push_back({folder / match.cFileName, fs::path(std::string(to)) / match.cFileName});
    if (jobs.empty()) return failed.Mark(ENOENT, fs::path(std::string(from)));
  } else {
    if (from.empty() || !Exists(fs::path(std::string(from)))) return failed.Mark(ENOENT, fs::path(std::string(from)));
    jobs.push_back({fs::path(std::string(from)), fs::path(std::string(to))});
  }
  // A move that its own rules would stop somewhere changes nothing at all.
  if (op == kShellMove)
    for (const auto& job : jobs)
      if (const int32_t rc = MoveConflict(job, flags, failed)) return rc;
  for (const auto& job : jobs) {
    int32_t rc = 0;
    switch (op) {
      case kShellCopy: rc = failed.Mark(CopyItem(job, flags), job.target); break;
      case kShellMove: rc = MoveItem(job, flags, failed); break;
      case kShellDelete: rc = failed.Mark(DeleteItem(job), job.source); break;
      case kShellRename: rc = failed.Mark(RenameItem(job), job.source); break;
      default: return EINVAL;
    }
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace korm
