#pragma once
// The shell's file operation on the local file system: copy, move, delete and
// rename with the shell's option flags, each given its plain meaning here.
// There is no user interface: nothing is ever asked, so what the shell would
// have asked about is done when a flag says yes and refused otherwise.

#include <cstdint>
#include <string>
#include <string_view>

namespace korm {

enum ShellOperation : int32_t { kShellMove = 1, kShellCopy = 2, kShellDelete = 3, kShellRename = 4 };

enum ShellOperationFlag : int32_t {
  // The destination names the target itself, not a folder to put it in.
  kFofMultiDestFiles = 0x1,
  kFofSilent = 0x4,
  // Existing targets are replaced; without it they are left alone and the
  // operation fails.
  kFofNoConfirmation = 0x10,
  // Missing destination folders are made; without it the operation fails.
  kFofNoConfirmMkDir = 0x200,
  kFofNoErrorUi = 0x400,
};

// `from` names one item, or every item matching the wildcards of its last
// part; in the latter case `to` is the folder the matches go into. A delete
// removes a folder with its whole tree, permanently. Returns 0 on success,
// else the system error number of the first failure (2 when nothing matches
// `from`); the operation stops at that failure, and `failedAt` (when given)
// receives the path of the item it stopped at. A move first looks over every
// item it would move: one it would refuse (a folder onto a file or a link, a
// file onto a folder, an existing file without kFofNoConfirmation) fails it
// before anything moves; a failure only the moving meets leaves what was
// already moved where it went.
int32_t ShellFileOperation(ShellOperation op, std::string_view from, std::string_view to, int32_t flags,
                           std::string* failedAt = nullptr);

}  // namespace korm
