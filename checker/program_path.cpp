#include "checker/program_path.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace brivo::check {

std::string CheckerProgram() {
  static const std::string program = [] {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
      const std::filesystem::path beside = self.parent_path() / "brivo-check";
      if (::access(beside.c_str(), X_OK) == 0) return beside.string();
    }
    return std::string(BRIVO_CHECK_BUILT);
  }();
  return program;
}

}  // namespace brivo::check
