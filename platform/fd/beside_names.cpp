#include "platform/fd/beside_names.h"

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

bool IsBesideName(std::string_view name) {
  if (name.starts_with(kBesidePrefix)) return AllLetters(name.substr(kBesidePrefix.size()));
  const std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && dot > 0 && AllLetters(name.substr(dot + 1));
}

void RemoveBesideLeftovers(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code kind;
    // Only files of the writer's own: a link or a folder of such a name is none.
    if (!it->is_regular_file(kind) || it->is_symlink(kind)) continue;
    if (!IsBesideName(it->path().filename().string())) continue;
    std::error_code removed;
    fs::remove(it->path(), removed);
  }
}

}  // namespace plat
