#pragma once
// The password of the update archives is a setting, never a built-in text:
// the environment variable TARNEX_ARCHIVE_PASSWORD, else the first line of
// "tarnex.password" in the program folder when only its owner may read it.

#include <optional>
#include <string>

namespace tarnex {

inline constexpr const char* kPasswordVariable = "TARNEX_ARCHIVE_PASSWORD";
inline constexpr const char* kPasswordFileName = "tarnex.password";

// nullopt when neither is set (or the file may be read by others); the
// reason goes to the log.
std::optional<std::string> ArchivePassword();

}  // namespace tarnex
