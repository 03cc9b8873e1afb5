#include "updater/safe_entry_path.h"

namespace tarnex {

std::optional<std::string> SafeRelativePath(std::string_view entryName) {
  std::string name(entryName);
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.empty() || name.front() == '/') return std::nullopt;
  if (name.size() >= 2 && name[1] == ':') return std::nullopt;
  std::string out;
  size_t start = 0;
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    const std::string_view part = std::string_view(name).substr(start, slash - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    start = slash + 1;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace tarnex
