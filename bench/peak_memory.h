#pragma once
// Peak resident memory of a piece of work, measured in a process of its
// own so that no memory an earlier run left to the allocator hides it: the
// benchmark program runs itself again with an option naming the work and
// a file, and that run prints its peak.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace benchsupport {

// The peak resident memory of this process so far, in MiB.
inline double OwnPeakMiB() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("VmHWM:")) return std::strtod(line.c_str() + 6, nullptr) / 1024;
  }
  return 0;
}

// The number, a peak in MiB, that this program prints when run with
// option and file; 0 when it prints none.
inline double PeakOfSelfMiB(const std::string& option, const std::string& file) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = "'" + self + "' " + option + " '" + file + "'";
  FILE* out = ::popen(command.c_str(), "r");
  if (out == nullptr) return 0;
  double peak = 0;
  if (std::fscanf(out, "%lf", &peak) != 1) peak = 0;
  ::pclose(out);
  return peak;
}

}  // namespace benchsupport
