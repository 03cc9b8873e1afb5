#pragma once
// Runs one of the tests' own fixed shell commands, given at most 20 s, and
// returns what it wrote to standard output.

#include <cstdio>
#include <string>

namespace desktoptest {

inline std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* p = ::popen(("timeout 20 " + command).c_str(), "r");
  if (!p) return out;
  char buf[512];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

}  // namespace desktoptest
