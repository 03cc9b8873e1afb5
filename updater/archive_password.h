#pragma once
// The password of the update archives is a setting, never a built-in text:
// the environment variable TARNEX_ARCHIVE_PASSWORD, else the first line of
// "tarnex.password" in the program folder when it is a regular file (not a
// link) of the user the updater runs as, which no one else may read.

#include <optional>
#include <string>

namespace tarnex {

inline constexpr const char* kPasswordVariable = "TARNEX_ARCHIVE_PASSWORD";
inline constexpr const char* kPasswordFileName = "tarnex.password";

// nullopt when neither is set or the file is refused; the reason goes to
// the log. Nothing at the file's name makes it wait. With `fileOnly` (a
// run root makes for a user who asked through sudo or pkexec, whose
// environment is the caller's) only the file counts.
std::optional<std::string> ArchivePassword(bool fileOnly = false);

}  // namespace tarnex
