/*
 * Rebuilds an entry name part by part as a relative path, with backslashes turned into slashes
 * first so both separators meet the same checks.
 */
#include "updater/safe_entry_path.h"

namespace tarnex {
namespace {

std::nullopt_t Refuse(std::string* refusal, const char* why) {
  if (refusal) *refusal = why;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> SafeRelativePath(std::string_view entryName, std::string* refusal) {
  std::string name(entryName);
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.empty()) return Refuse(refusal, "the name is empty");
  if (name.front() == '/') return Refuse(refusal, "the name is an absolute path");
  // Any first character before the colon counts, so "1:x" is refused like "C:x".
  if (name.size() >= 2 && name[1] == ':') return Refuse(refusal, "the name starts with a drive");
  std::string out;
  size_t start = 0;
  // A trailing slash gives one last empty part, which is dropped: "a//./b/" becomes "a/b".
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    const std::string_view part = std::string_view(name).substr(start, slash - start);
    if (part == "..") return Refuse(refusal, "the name has a \"..\" part");
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    start = slash + 1;
  }
  // Names such as "." or "./" lose every part and end here.
  if (out.empty()) return Refuse(refusal, "the name names no file below the folder");
  return out;
}

}  // namespace tarnex
