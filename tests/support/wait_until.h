#pragma once
// Polls a condition another thread or process brings about, in real time,
// up to a bound that only a fault reaches.

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::steady_clock::duration bound = std::chrono::minutes(2)) {
  const auto limit = std::chrono::steady_clock::now() + bound;
  while (!done() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return done();
}

}  // namespace testsupport
