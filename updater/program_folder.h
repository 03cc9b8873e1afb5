#pragma once
// Where the updater lives, and the one file-system object of the program.

#include <string>
#include <string_view>

#include "common/file_system.h"

namespace tarnex {

// The folder that holds the updater's program file: the log files, the lock
// file, the password file and the scratch folder live there.
const std::string& ProgramFolder();
// Tests point the program folder somewhere else; empty restores the real one.
void SetProgramFolder(std::string folder);

// The name the updater's program is installed under.
inline constexpr std::string_view kProgramName = "tarnex";
// The scratch folder beside the updater.
inline constexpr const char* kScratchName = "Update";
// The private copy of an archive read through sudo or pkexec, where the
// file system offers no unnamed file.
inline constexpr const char* kPrivateCopyName = ".tarnex-archive";

// Whether `name`, directly in the program folder, is one of the updater's
// own: its program (as installed and as it runs), its password file, its
// lock or a log of any day, which decide whether the next archive is
// trusted, and every name it makes there itself (the scratch folder, the
// private copy of an archive), which an item of an update at that name
// would keep it from making. Letters count without case, as a
// case-folding file system takes them.
bool IsOwnFileName(std::string_view name);

// ASCII letters compared without case.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// Created on first use, kept until the program ends.
korm::clsFileSystem& FileSystem();

}  // namespace tarnex
