#include "platform/fd/beside_names.h"

#include <climits>
#include <filesystem>
#include <system_error>

namespace plat {
namespace {

bool AllLetters(std::string_view text) {
  if (text.size() != kBesideLetterCount) return false;
  for (const char c : text) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

}  // namespace

std::string BesideName(std::string_view targetName, std::string_view letters) {
  std::string name = ".";
  if (1 + targetName.size() + kBesideMarker.size() + letters.size() <= NAME_MAX) {
    name += targetName;
    name += kBesideMarker;
  } else {
    name = kBesideMarker;
  }
  return name += letters;
}

bool IsBesideName(std::string_view name) {
  // The short form is the marker alone; the long one a dot, the target's name and the marker.
  if (name.size() < kBesideMarker.size() + kBesideLetterCount || !name.starts_with('.')) return false;
  const std::size_t letters = name.size() - kBesideLetterCount;
  const std::string_view before = name.substr(0, letters);
  if (!before.ends_with(kBesideMarker)) return false;
  if (before.size() != kBesideMarker.size() && before.size() < kBesideMarker.size() + 2) return false;
  return AllLetters(name.substr(letters));
}

void RemoveBesideLeftovers(const std::vector<std::string>& folders) {
  namespace fs = std::filesystem;
  for (const std::string& folder : folders) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
      if (!IsBesideName(it->path().filename().string())) continue;
      // Only files of the writer's own: a link or a folder of such a name is none.
      std::error_code kind;
      if (!it->is_regular_file(kind) || it->is_symlink(kind)) continue;
      std::error_code removed;
      fs::remove(it->path(), removed);
    }
  }
}

}  // namespace plat
