#pragma once
// A temporary home for one test: HOME, XDG_CONFIG_HOME and XDG_DATA_HOME
// point into a fresh folder and are put back afterwards.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace desktoptest {

class TempHome {
 public:
  TempHome() {
    Set("HOME", dir_.path());
    Set("XDG_CONFIG_HOME", dir_ / "config");
    Set("XDG_DATA_HOME", dir_ / "data");
  }
  ~TempHome() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const testsupport::TempDir& dir() const { return dir_; }
  void Set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  testsupport::TempDir dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace desktoptest
