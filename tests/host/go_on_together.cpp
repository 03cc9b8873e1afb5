/*
 * Polls the marker file's line count until it reaches the target or time runs out, then checks it
 * and deletes the file.
 */
#include "tests/host/go_on_together.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace hosttest {

void GoOnTogether(const std::string& marker, std::size_t count) {
  const auto waiting = [&] {
    std::FILE* file = std::fopen(marker.c_str(), "r");
    // A marker not created yet counts as zero lines.
    if (!file) return std::size_t{0};
    std::size_t lines = 0;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) lines += c == '\n' ? 1 : 0;
    std::fclose(file);
    return lines;
  };
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (waiting() < count && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // A mismatch, too many lines included, fails the test without returning, so the marker is still
  // removed.
  EXPECT_EQ(waiting(), count);
  std::filesystem::remove(marker);
}

}  // namespace hosttest
