#pragma once
// What a program the updater starts inherits of its descriptors: nothing
// above standard error. Root's open files (the archive, the folders held,
// the lock, whatever root itself handed the updater) stay root's.

namespace tarnex {

// Closes every descriptor above 2 but `keep` and `alsoKeep` (-1 keeps
// none), by close_range, or one by one where the kernel lacks it. Only
// async-signal-safe calls: for a child between fork and exec.
void CloseInheritedDescriptors(int keep, int alsoKeep = -1);
// The one-by-one way alone, as a kernel without close_range takes it.
void CloseInheritedDescriptorsOneByOne(int keep, int alsoKeep = -1);

}  // namespace tarnex
