#pragma once
// Where an update goes: the folder of the client's program file, and how it
// lies to the updater's scratch folder.

#include <optional>
#include <string>

namespace tarnex {

// The folder of a full program path ("." and ".." resolved as text, not
// through links); nothing, with the reason logged, for a path that is not
// full, names no file, whose folder is the root or whose folder does not
// exist.
std::optional<std::string> ClientFolder(const std::string& programPath);

// Whether the open folders `a` and `b` lie on one mount, so a rename
// reaches from one to the other.
bool OnOneMount(int a, int b);

// Whether the open folder `inner` is the folder `name` of the open folder
// `outer` or lies below it, found by climbing from `inner` itself.
bool FolderWithin(int inner, int outer, const std::string& name);

// The scratch folder's path relative to the client folder (both open) when
// the scratch lies inside it and the unpacked tree holds an item at that
// path: moving it would move it into the scratch folder itself. Empty
// otherwise.
std::string ScratchNamedInside(int scratch, int clientFolder);

// The path, relative to the unpacked tree open at `scratch`, of an item
// that the move would put on one of the updater's own names (IsOwnFileName):
// when the updater's folder open at `programFolder` is the client folder or
// lies below it. Empty otherwise.
std::string OwnFileNamedInside(int scratch, int clientFolder, int programFolder);

}  // namespace tarnex
