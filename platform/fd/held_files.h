#pragma once
// Files kept as they are: one whose state nobody could judge stays where it
// is, unreplaced. A held file is known by what it is (device, inode, size,
// modification time), not by its name, so a file put at its name later is
// not held and another spelling of its path is. A FileBeside never moves
// over a held file (EEXIST): no writer of the process replaces one.

#include <string>

namespace plat {

// Holds the file at path (nothing when there is none), saying why.
void HoldFile(const std::string& path, const std::string& why);
// Lets the file at path go: its state is known again.
void ReleaseFile(const std::string& path);
// Why the file at path is held; empty when it is not.
std::string WhyHeld(const std::string& path);

}  // namespace plat
