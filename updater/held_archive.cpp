#include "updater/held_archive.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "updater/as_user.h"
#include "updater/folder_trust.h"
#include "updater/private_copy.h"
#include "updater/regular_file.h"
#include "updater/updater_log.h"

namespace tarnex {

HeldArchive::HeldArchive(const std::string& path, const std::optional<InvokingUser>& asker, int copyIn)
    : asker_(asker) {
  const std::filesystem::path full(path);
  name_ = full.filename().string();
  const std::string folder = full.has_parent_path() ? full.parent_path().string() : ".";
  // "<path>" and why, or "<path>": and the system's reason.
  const auto why = [&](const std::string& text) { refusal_ = "\"" + LoggedName(path) + "\" " + text; };
  const auto failed = [&] { refusal_ = "\"" + LoggedName(path) + "\": " + std::generic_category().message(errno); };
  if (asker_) {
    OpenedAsUser opened = OpenAsUser(*asker_, path);
    if (opened.error != 0) {
      why(opened.error == ELOOP ? "is a link" : opened.error == EINVAL ? "is not a regular file" : NotReadableBy(*asker_));
      return;
    }
    folder_ = std::move(opened.folder);
    bool holes = false;
    if (::fstat(opened.file.get(), &st_) != 0 || !(file_ = PrivateCopy(opened.file.get(), copyIn, holes)).valid())
      holes ? why("has holes or was cut while read: no downloaded archive does") : failed();
    return;
  }
  // Walked once; the archive is opened, checked and deleted in the folder
  // that walk reached, whatever is put at its path meanwhile.
  TrustedFolder walked = OpenFolderThroughTrustedLinks(folder);
  if (!walked.fd.valid()) {
    refusal_ = walked.refusal;
    return;
  }
  folder_ = std::move(walked.fd);
  // Looked at before it is opened: a device or FIFO at the name is never
  // opened, and the file opened is the one judged.
  const korm::FileHandle at(::openat(folder_.get(), name_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!at.valid() || ::fstat(at.get(), &st_) != 0) {
    failed();
    return;
  }
  if (S_ISLNK(st_.st_mode)) {
    why("is a link");
    return;
  }
  if (const std::string refused = ProgramRefusal(at.get(), st_); !refused.empty()) {
    why(refused);
    return;
  }
  file_ = OpenRegularForReading(at.get(), st_);
  if (!file_.valid()) failed();
}

std::string NotReadableBy(const InvokingUser& user) {
  return "cannot be read by the user who asked (" + std::to_string(user.uid) + ")";
}

HeldArchive::Deleted HeldArchive::Delete() const {
  if (asker_) {
    // Only where the user could delete it; a name that now holds another
    // file stays.
    errno = DeleteAsUser(*asker_, folder_.get(), name_, st_);
    if (errno == 0) return Deleted::kDeleted;
    if (errno == ENOENT) return Deleted::kGone;
    return errno == ESTALE ? Deleted::kReplaced : Deleted::kFailed;
  }
  struct stat now {};
  if (::fstatat(folder_.get(), name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? Deleted::kGone : Deleted::kFailed;
  if (now.st_dev != st_.st_dev || now.st_ino != st_.st_ino) return Deleted::kReplaced;
  if (::unlinkat(folder_.get(), name_.c_str(), 0) == 0) return Deleted::kDeleted;
  return errno == ENOENT ? Deleted::kGone : Deleted::kFailed;
}

}  // namespace tarnex
