#include "updater/client_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "common/file_handle.h"
#include "common/tree_at.h"
#include "updater/program_folder.h"
#include "updater/updater_log.h"

namespace tarnex {

namespace fs = std::filesystem;

std::optional<std::string> ClientFolder(const std::string& programPath) {
  if (programPath.empty() || programPath.front() != '/') {
    // The folder part of an empty or relative path is the current folder,
    // which is no client's folder.
    WriteUpdaterLog("Client program path is not a full path: \"" + LoggedName(programPath) + "\"");
    return std::nullopt;
  }
  // "." and ".." are taken as the path says (not through links), so the
  // checks below see the folder a move would really reach.
  const std::string normal = fs::path(programPath).lexically_normal().string();
  const size_t slash = normal.rfind('/');
  const std::string name = normal.substr(slash + 1);
  std::string folder = normal.substr(0, slash);
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  // An update never goes into the root, nor beside a name that is no file.
  if (folder.empty() || name.empty() || name == "." || name == "..") {
    WriteUpdaterLog("Client program path names no program file in a folder: \"" + LoggedName(programPath) + "\"");
    return std::nullopt;
  }
  // The client's program lives in its folder: an update never makes one.
  std::error_code ec;
  if (!fs::is_directory(fs::status(folder, ec))) {
    WriteUpdaterLog("Client program folder is not an existing folder: \"" + LoggedName(folder) + "\"");
    return std::nullopt;
  }
  return folder;
}

namespace {

bool Same(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Folders climbed at most: deeper than any path the system can name.
constexpr int kMaxDepth = 4096;

// Whether the open folder `inner` is the folder `target` or lies below it.
bool FolderWithinOpen(int inner, const struct stat& target) {
  korm::FileHandle at(::openat(inner, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (int depth = 0; at.valid() && depth < kMaxDepth; ++depth) {
    struct stat here {};
    if (::fstat(at.get(), &here) != 0) return false;
    if (Same(here, target)) return true;
    korm::FileHandle up(::openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat above {};
    if (!up.valid() || ::fstat(up.get(), &above) != 0 || Same(above, here)) return false;
    at = std::move(up);
  }
  return false;
}

}  // namespace

bool OnOneMount(int a, int b) {
  struct statx x {}, y {};
  if (::statx(a, "", AT_EMPTY_PATH, STATX_MNT_ID, &x) != 0 || ::statx(b, "", AT_EMPTY_PATH, STATX_MNT_ID, &y) != 0)
    return false;
  // A kernel that names no mount tells the file system only.
  if ((x.stx_mask & STATX_MNT_ID) && (y.stx_mask & STATX_MNT_ID)) return x.stx_mnt_id == y.stx_mnt_id;
  return x.stx_dev_major == y.stx_dev_major && x.stx_dev_minor == y.stx_dev_minor;
}

bool FolderWithin(int inner, int outer, const std::string& name) {
  struct stat target {};
  if (::fstatat(outer, name.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(target.st_mode)) return false;
  return FolderWithinOpen(inner, target);
}

namespace {

// The names that lead from the open folder `outer` down to the open folder
// `inner`, found by climbing from `inner` itself, never by a path; nothing
// when `inner` does not lie in `outer` (no names when they are one).
std::optional<std::vector<std::string>> NamesFrom(int outer, int inner) {
  struct stat top {};
  if (::fstat(outer, &top) != 0) return std::nullopt;
  // Climbed first without reading a folder, so the folders above one that
  // lies elsewhere are never listed.
  if (!FolderWithinOpen(inner, top)) return std::nullopt;
  std::vector<std::string> names;
  korm::FileHandle at(::openat(inner, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (int depth = 0;; ++depth) {
    struct stat here {};
    if (!at.valid() || depth >= kMaxDepth || ::fstat(at.get(), &here) != 0) return std::nullopt;
    if (Same(here, top)) break;
    korm::FileHandle up(::openat(at.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat above {};
    std::vector<std::string> entries;
    if (!up.valid() || ::fstat(up.get(), &above) != 0 || Same(above, here) || korm::ListFolderAt(up.get(), entries) != 0)
      return std::nullopt;
    const auto named = std::find_if(entries.begin(), entries.end(), [&](const std::string& entry) {
      struct stat st {};
      return ::fstatat(up.get(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && Same(st, here);
    });
    if (named == entries.end()) return std::nullopt;
    names.push_back(*named);
    at = std::move(up);
  }
  std::reverse(names.begin(), names.end());
  return names;
}

// The item of the unpacked tree at `names`, no link on the way followed.
korm::FileHandle ItemAt(int scratch, const std::vector<std::string>& names, std::string& relative) {
  korm::FileHandle item(::openat(scratch, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  relative.clear();
  for (const std::string& name : names) {
    item = korm::FileHandle(::openat(item.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!item.valid()) return {};
    relative += (relative.empty() ? "" : "/") + name;
  }
  return item;
}

}  // namespace

std::string ScratchNamedInside(int scratch, int clientFolder) {
  const std::optional<std::vector<std::string>> names = NamesFrom(clientFolder, scratch);
  if (!names || names->empty()) return {};
  // Whether the unpacked tree holds that path.
  std::string relative;
  return ItemAt(scratch, *names, relative).valid() ? relative : std::string();
}

std::string OwnFileNamedInside(int scratch, int clientFolder, int programFolder) {
  const std::optional<std::vector<std::string>> names = NamesFrom(clientFolder, programFolder);
  if (!names) return {};
  std::string relative;
  const korm::FileHandle place = ItemAt(scratch, *names, relative);
  if (!place.valid()) return {};
  const korm::FileHandle folder(::openat(place.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::vector<std::string> entries;
  if (!folder.valid() || korm::ListFolderAt(folder.get(), entries) != 0) return {};
  const auto own = std::find_if(entries.begin(), entries.end(), [](const std::string& e) { return IsOwnFileName(e); });
  if (own == entries.end()) return {};
  return relative.empty() ? *own : relative + "/" + *own;
}

}  // namespace tarnex
