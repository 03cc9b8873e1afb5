#pragma once
// A real address-space limit (prlimit --as, ulimit -v) set in a death
// test's child process, and memory taken under it until none is left. The
// sanitizers reserve address space of their own and cannot run under such
// a limit: the tests skip themselves in a sanitized build, and the test
// command runs them again on a build without the sanitizers.

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace addrspace {

// Room above what the process holds when the limit is set: its threads'
// stacks and a little work.
constexpr std::size_t kHeadroom = std::size_t{96} << 20;
// A child that neither ends nor fails is cut by an alarm this late.
constexpr unsigned kHangGuardSeconds = 60;

void LimitAddressSpace();

// Takes memory block by block until none is left, in blocks down to
// `smallest` bytes; held until released.
struct Hoard {
  std::vector<std::unique_ptr<char[]>> blocks;
  void TakeAll(std::size_t smallest = std::size_t{1} << 20);
  // Gives back the blocks taken last, at least `bytes` of them.
  void Release(std::size_t bytes);
};

class AddressSpaceLimitDeathTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

}  // namespace addrspace
