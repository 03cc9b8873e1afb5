#pragma once
// An archive another user can change is read through a copy of root's that
// no one else can reach: unnamed (or named only for a moment) in a folder of
// the updater's own, made from the descriptor opened, so what the user
// writes, cuts or swaps meanwhile changes nothing that is read.

#include "common/file_handle.h"

namespace tarnex {

// Copies the regular file open at `from` into a new file of the folder open
// at `folder` that has no name there, and returns it open for reading.
// Only a RAR archive is copied whole: of anything else the first bytes do,
// which tell it is none. No more than the size the file had when the copy
// began is read, and only the data it holds: a file with holes (or cut
// meanwhile) sets `holes` and is not copied. Invalid, with errno set, on
// failure.
korm::FileHandle PrivateCopy(int from, int folder, bool& holes);

}  // namespace tarnex
