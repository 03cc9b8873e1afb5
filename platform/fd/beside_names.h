#pragma once
// The names FileBeside gives the files it writes before they take their
// target's place (NAME.xxxxxxxx, or .beside-xxxxxxxx where the target's name
// is too long): a write cut by a kill leaves one. Such a file is never one
// of the files kept in a folder, only a leftover of the writer.

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// FileBeside's new file is named as its target followed by "." and this
// many letters and digits, or kBesidePrefix and them where that name would
// be too long.
inline constexpr std::size_t kBesideLetterCount = 8;
inline constexpr std::string_view kBesidePrefix = ".beside-";

// Whether a file name (no folder) is one FileBeside gives.
bool IsBesideName(std::string_view name);

// Removes the files of such names below folder (its subfolders too; no link
// is followed). Each that could not be removed is left as it is.
void RemoveBesideLeftovers(const std::string& folder);

}  // namespace plat
