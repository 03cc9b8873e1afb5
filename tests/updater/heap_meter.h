#pragma once
// Counts the bytes this test program holds through operator new, and the
// most it held since a meter was started: what a step of the updater
// allocates, whatever the build (libraries' own mallocs are not seen). One
// meter at a time; other threads' allocations count too.

#include <cstddef>

namespace updatertest {

class HeapMeter {
 public:
  HeapMeter();
  // The most bytes held at once since the meter started, above what was
  // held when it started.
  size_t PeakAbove() const;

 private:
  size_t start_;
};

}  // namespace updatertest
