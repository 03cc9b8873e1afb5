#pragma once
// The shell's move, worked through folders held open: each folder on both
// sides is opened once, without following a link, and its items are named
// within it, so what another process renames meanwhile above or beside
// them cannot turn the move elsewhere. A link is moved or replaced as the
// link itself; a folder onto a folder merges item by item.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace korm {

// An open folder and the path it was opened at (for naming only).
struct FolderAt {
  int fd;
  std::string path;
};

class MoveAt {
 public:
  // Says why the move may not touch an existing item of the target (its
  // path, the item held open as itself with O_PATH or as the folder opened,
  // and its fstat: a link is not followed); empty when it may.
  using TargetCheck = std::function<std::string(const std::string& path, int fd, const struct stat& st)>;

  // `flags` as the shell operation's: kFofNoConfirmation replaces files.
  explicit MoveAt(int32_t flags, TargetCheck check = {}) : flags_(flags), check_(std::move(check)) {}

  // What moving item `name` of `source` to `targetName` of `target` would
  // refuse by its own rules (a folder onto a file or a link, a file onto a
  // folder, a file it may not replace, an item the check refuses), looked
  // for over the whole tree; 0 or the system error number.
  int32_t Conflict(const FolderAt& source, const std::string& name, const FolderAt& target,
                   const std::string& targetName);
  // Conflict for every item of `source` moved into `target`.
  int32_t ConflictChildren(const FolderAt& source, const FolderAt& target);

  // Moves the item; across file systems each file is replaced by a copy.
  int32_t Move(const FolderAt& source, const std::string& name, const FolderAt& target, const std::string& targetName);
  // Moves every item of `source` into `target`; `source` itself stays.
  int32_t MoveChildren(const FolderAt& source, const FolderAt& target);

  // The item a failure stopped at (the innermost one), and when the check
  // refused it, its answer.
  const std::string& FailedAt() const { return failedAt_; }
  const std::string& Refusal() const { return refusal_; }
  // How many items this move changed in the target (renamed or copied
  // into place, folders made there), so a failure tells whether anything
  // was already applied.
  size_t Changed() const { return changed_; }

 private:
  int32_t Mark(int32_t rc, const std::string& at);
  std::string Checked(const std::string& path, int fd, const struct stat& st);
  int32_t MoveOne(const FolderAt& source, const std::string& name, const FolderAt& target,
                  const std::string& targetName);
  int32_t MergeFolder(const FolderAt& source, const std::string& name, const FolderAt& target,
                      const std::string& targetName);

  int32_t flags_;
  TargetCheck check_;
  std::string failedAt_;
  std::string refusal_;
  size_t changed_ = 0;
};

}  // namespace korm
