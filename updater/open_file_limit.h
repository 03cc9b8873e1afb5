#pragma once
// The move holds a folder open on each side at every level of the tree, so
// a deep update needs more descriptors than the usual soft limit allows:
// the updater raises it to the hard limit, and gives what it starts the
// limit it was given.

namespace tarnex {

void RaiseOpenFileLimit();
// Only async-signal-safe calls: for a child between fork and exec.
void RestoreOpenFileLimit();

}  // namespace tarnex
