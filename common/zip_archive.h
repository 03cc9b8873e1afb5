#pragma once
// Zip archives on disk: what their top level holds, adding a file or folder
// under its own name, and unpacking into a folder.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korm::zip {

// The names at the archive's top level; nullopt when the file does not read
// as a zip archive.
std::optional<std::set<std::string>> TopLevelNames(const std::string& archivePath);

enum class AddResult { kAdded, kFailed, kNotAnArchive };

// Adds `source` (a file, or a folder with its tree) at the top level under
// its own name. An archive that already holds that name is left as it was.
AddResult AddItem(const std::string& archivePath, const std::string& source);

enum class ExtractResult { kComplete, kIncomplete, kNotAnArchive };

// What one entry may inflate to when its reader names no bound of its own.
inline constexpr std::size_t kDefaultEntryBound = 64u << 20;

// Unpacks every entry into `destDir`, replacing files of the same name and
// making the folders entries need.
// Entries whose names are absolute or climb out with "..", and entries that
// are neither files nor folders, are refused and make the result incomplete.
// An entry that inflates to more than maxEntryBytes (an archive from outside
// can hold a small entry that inflates without end) is cut off there, its
// file removed, and makes the result incomplete, as does an entry that does
// not read to its end.
ExtractResult ExtractAll(const std::string& archivePath, const std::string& destDir, std::size_t maxEntryBytes);

// Whether an entry name stays inside the folder it is unpacked into.
bool IsSafeEntryName(const std::string& name);

struct EntryInfo {
  std::string name;  // as stored, "/" between levels
  bool folder;
};
// Every entry in archive order; nullopt when the file does not read as a
// zip archive.
std::optional<std::vector<EntryInfo>> Entries(const std::string& archivePath);
// The bytes of the file entry named exactly `name`; nullopt when there is
// none, it does not read, or it inflates to more than maxBytes (an archive
// from outside can hold a small entry that inflates without end).
std::optional<std::string> ReadFileEntry(const std::string& archivePath, const std::string& name,
                                         std::size_t maxBytes);

}  // namespace korm::zip
