#pragma once
// libxml2's allocations failing on purpose, as they do when the process
// runs out of the memory it may take: while armed, the heap refuses every
// allocation from the after-th on (a parse's reserve still serves it). The
// heap is whole again when the object goes. One at a time, on a thread that alone uses libxml2 meanwhile.

#include <cstddef>

namespace testsupport {

class FailingXmlMemory {
 public:
  FailingXmlMemory();
  ~FailingXmlMemory();
  FailingXmlMemory(const FailingXmlMemory&) = delete;
  FailingXmlMemory& operator=(const FailingXmlMemory&) = delete;

  void Arm(std::size_t after);
  void Disarm();
  // Allocations refused since the last Arm.
  std::size_t Refused() const;
};

}  // namespace testsupport
