#pragma once
// Whether a file header's own type (its folder flag) and its mode agree.

#include "updater/rar_prepare.h"

namespace tarnex {

// libarchive makes an entry what its attributes say, whatever the header's
// folder flag: a Unix mode's type bits, a Windows entry's directory bit. So
// a file whose mode says folder would be made an empty folder, and a
// folder whose mode says file an empty file. A RAR 4 link is a file whose
// mode says link (its data the target), refused later as the link it is;
// a RAR 5 link carries a redirection record instead.
bool EntryTypeFitsMode(const RarFileFacts& file, bool rar4);

}  // namespace tarnex
