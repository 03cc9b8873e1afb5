#pragma once
// The names FileBeside gives the files it writes before they take their
// target's place: ".NAME.brivo-tmp-xxxxxxxx" beside NAME, or
// ".brivo-tmp-xxxxxxxx" where that would be too long. A write cut by a kill
// leaves one. The marker is the system's own, so no file a user keeps has
// such a name by chance; a file of any other name is never a leftover.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The marker of a temporary's name and the count of letters and digits
// ([a-z0-9]) that end it.
inline constexpr std::string_view kBesideMarker = ".brivo-tmp-";
inline constexpr std::size_t kBesideLetterCount = 8;

// The name (no folder) of the temporary beside targetName with these
// letters; the short form where targetName is too long to fit in one.
std::string BesideName(std::string_view targetName, std::string_view letters);

// Whether a file name (no folder) is one FileBeside gives.
bool IsBesideName(std::string_view name);

// Removes the regular files of such names that stand directly in one of
// folders (never below it, never a link or a folder of such a name): the
// folders a writer keeps files in. Each that could not be removed is left
// as it is.
void RemoveBesideLeftovers(const std::vector<std::string>& folders);

}  // namespace plat
