#include "common/shell_file_operation.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/file_find.h"
#include "common/file_handle.h"
#include "common/move_at.h"
#include "platform/fd/file_beside.h"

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
  // Written beside the target and renamed over it only once whole.
  return plat::CopyFileBeside(job.source.string(), job.target.string(), overwrite);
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

// A folder named by the caller's path, links in it followed as the path
// says; below it, nothing is looked up by path again.
FileHandle OpenGivenFolder(const fs::path& folder) {
  const fs::path at = folder.empty() ? fs::path(".") : folder;
  return FileHandle(::open(at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Each folder the jobs name is opened once and the move works within it
// (a wildcard's many jobs share their two folders, so their number holds
// no descriptor each). What the move's own rules would refuse anywhere in
// the trees (a folder onto a file or a link, a file onto a folder, a
// folder into itself, a file it may not replace) is looked for before
// anything moves.
int32_t MoveJobs(const std::vector<Job>& jobs, int32_t flags, const FailedAt& failed) {
  struct Opened {
    FolderAt source{-1, {}}, target{-1, {}};
    std::string sourceName, targetName;
  };
  std::map<std::string, FileHandle> folders;
  // The folder at `path`, opened on first use; -1 with errno set when it cannot be.
  const auto folderAt = [&](const fs::path& path) {
    const auto [at, made] = folders.try_emplace(path.string());
    if (made) at->second = OpenGivenFolder(path);
    const int fd = at->second.get();
    if (fd < 0) {
      const int err = errno;
      folders.erase(at);
      errno = err;
    }
    return fd;
  };
  MoveAt move(flags);
  std::vector<Opened> opened;
  for (const auto& job : jobs) {
    // Whether a folder would go into itself is decided once, here: below,
    // no link is followed, so no deeper item can lead back into it.
    if (IsRealDirectory(job.source) && IsWithin(job.target, job.source) && !IsWithin(job.source, job.target))
      return failed.Mark(EINVAL, job.target);
    const fs::path parent = job.target.parent_path();
    if (!parent.empty() && Exists(parent) && !IsDirectory(parent)) return failed.Mark(ENOTDIR, parent);
    Opened o;
    o.source = {folderAt(job.source.parent_path()), job.source.parent_path().string()};
    if (o.source.fd < 0) return failed.Mark(errno, job.source);
    o.sourceName = job.source.filename().string();
    o.targetName = job.target.filename().string();
    if (IsDirectory(parent.empty() ? fs::path(".") : parent)) {
      o.target = {folderAt(parent), parent.string()};
      if (o.target.fd < 0) return failed.Mark(errno, parent);
      if (const int32_t rc = move.Conflict(o.source, o.sourceName, o.target, o.targetName))
        return failed.Mark(rc, move.FailedAt());
    }
    opened.push_back(std::move(o));
  }
  for (size_t i = 0; i < jobs.size(); ++i) {
    Opened& o = opened[i];
    if (o.target.fd < 0) {
      if (const int32_t rc = EnsureParent(jobs[i].target, flags)) return failed.Mark(rc, jobs[i].target);
      o.target = {folderAt(jobs[i].target.parent_path()), jobs[i].target.parent_path().string()};
      if (o.target.fd < 0) return failed.Mark(errno, jobs[i].target);
    }
    if (const int32_t rc = move.Move(o.source, o.sourceName, o.target, o.targetName))
      return failed.Mark(rc, move.FailedAt());
  }
  return 0;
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
  if (op == kShellMove) return MoveJobs(jobs, flags, failed);
  for (const auto& job : jobs) {
    int32_t rc = 0;
    switch (op) {
      case kShellCopy: rc = failed.Mark(CopyItem(job, flags), job.target); break;
      case kShellDelete: rc = failed.Mark(DeleteItem(job), job.source); break;
      case kShellRename: rc = failed.Mark(RenameItem(job), job.source); break;
      default: return EINVAL;
    }
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace korm
