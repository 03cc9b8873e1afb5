/*
 * Counts this process's descriptors by reading the links in /proc/self/fd and comparing their
 * targets with a path prefix.
 */
#include "tests/support/open_files.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

namespace testsupport {

int DescriptorsOn(const std::string& path) {
  int count = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    char target[PATH_MAX];
    // readlink writes no terminator, so the returned length bounds the string.
    const ssize_t n = ::readlink(entry.path().c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)).starts_with(path)) ++count;
  }
  return count;
}

}  // namespace testsupport
