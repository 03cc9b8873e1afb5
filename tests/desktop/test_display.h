#pragma once
// The private X server of the desktop tests: DISPLAY is pointed at it. The
// setup installs Xvfb, so a missing server fails the test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace desktoptest {

// The display name the fixture wrote; empty when there is none.
inline std::string TestDisplay() {
  std::ifstream in(KORM_XVFB_DISPLAY_FILE);
  std::string name;
  std::getline(in, name);
  return name;
}

}  // namespace desktoptest

// Points DISPLAY at the test X server, or fails the test.
#define KORM_USE_TEST_DISPLAY()                                                      \
  do {                                                                               \
    const std::string display_ = desktoptest::TestDisplay();                         \
    if (display_.empty()) FAIL() << "no test X server (scripts/setup.sh installs Xvfb)"; \
    ::setenv("DISPLAY", display_.c_str(), 1);                                        \
  } while (0)
