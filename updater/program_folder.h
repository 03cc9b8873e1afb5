#pragma once
// Where the updater lives, and the one file-system object of the program.

#include <string>

#include "common/file_system.h"

namespace tarnex {

// The folder that holds the updater's program file: the log files, the lock
// file, the password file and the scratch folder live there.
const std::string& ProgramFolder();
// Tests point the program folder somewhere else; empty restores the real one.
void SetProgramFolder(std::string folder);

// Created on first use, kept until the program ends.
korm::clsFileSystem& FileSystem();

}  // namespace tarnex
