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

// What reading one archive from outside may cost. A small archive can hold
// an entry that inflates without end, many entries, or many entries whose
// data overlap (each inflating the same bytes again): every entry read is
// counted, whatever it shares with another.
struct Bounds {
  std::size_t entryBytes;  // one entry inflated
  std::size_t totalBytes;  // every entry of one unpacking together
  std::size_t entries;     // entries the archive may hold
};

// What one entry may inflate to when its reader names no bound of its own;
// the whole archive four times that.
inline constexpr std::size_t kDefaultEntryBound = 64u << 20;
inline constexpr Bounds kDefaultBounds{kDefaultEntryBound, 4 * kDefaultEntryBound, 5000};

enum class ExtractResult { kComplete, kIncomplete, kNotAnArchive };

struct Extraction {
  ExtractResult result;
  std::string fault;  // why it is not complete: the first entry refused, or the bound passed
};

// Unpacks every entry into `destDir`, replacing files of the same name and
// making the folders entries need.
// Entries whose names are absolute or climb out with "..", and entries that
// are neither files nor folders, are refused and make the result incomplete.
// An entry that inflates to more than bounds.entryBytes is cut off there,
// its file removed, and makes the result incomplete, as does an entry that
// does not read to its end. An archive of more than bounds.entries entries,
// or whose entries together inflate to more than bounds.totalBytes, stops
// the unpacking where it passes the bound: the entry being written is
// removed and nothing after it is written.
Extraction ExtractAll(const std::string& archivePath, const std::string& destDir, const Bounds& bounds);

// Whether an entry name stays inside the folder it is unpacked into.
bool IsSafeEntryName(const std::string& name);

struct EntryInfo {
  std::string name;  // as stored, "/" between levels
  bool folder;
};
// Every entry in archive order; nullopt when the file does not read as a
// zip archive or holds more than bounds.entries entries.
std::optional<std::vector<EntryInfo>> Entries(const std::string& archivePath, const Bounds& bounds);
// The bytes of the file entry named exactly `name`; nullopt when there is
// none among the first bounds.entries, it does not read, or it inflates to
// more than bounds.entryBytes.
std::optional<std::string> ReadFileEntry(const std::string& archivePath, const std::string& name,
                                         const Bounds& bounds);

}  // namespace korm::zip
