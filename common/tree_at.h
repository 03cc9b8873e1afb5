#pragma once
// Folders handled through descriptors: a folder opened once is worked in by
// the names of its own entries, so no name above it is looked up again and
// no link on the way is ever followed, whoever renames things meanwhile.

#include <cstdint>
#include <string>
#include <vector>

#include "common/file_handle.h"

namespace korm {

// Opens the folder `name` of `dir` (AT_FDCWD: `name` is a path) for reading
// its entries and working in it; never through a link at `name` itself.
// Invalid, with errno set, when that is no folder.
FileHandle OpenFolderAt(int dir, const std::string& name);

// The names of the entries of an opened folder in their order ("." and
// ".." left out); 0 or the system error number.
int32_t ListFolderAt(int dir, std::vector<std::string>& names);

// Removes `name` of `dir` with its whole tree; a link is removed as the link
// itself. 0 when it is gone (or was never there), else the system error.
int32_t RemoveTreeAt(int dir, const std::string& name);

}  // namespace korm
