// Under a real address-space limit (prlimit --as, ulimit -v), in a child
// process: memory used up to the limit while work of an apartment runs,
// and a stop asked for meanwhile. The work's caller hears of the failure,
// the stop takes no thread it cannot have, and nothing ends the process.
// The sanitizers reserve address space of their own and cannot run under
// such a limit: these tests skip themselves in a sanitized build.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <vector>

#include "platform/apartment/apartment_thread.h"
#include "platform/apartment/errors.h"
#include "platform/db/server_wait.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORM_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KORM_SANITIZED 1
#endif
#endif

namespace {

constexpr int32_t kErrOutOfMemory = 7;
// Room above what the process holds when the limit is set: its threads'
// stacks and a little work.
constexpr std::size_t kHeadroom = std::size_t{96} << 20;
constexpr std::size_t kBlock = std::size_t{1} << 20;
constexpr unsigned kHangGuardSeconds = 60;

std::size_t AddressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

void LimitAddressSpace() {
  const rlimit limit{AddressSpaceInUse() + kHeadroom, RLIM_INFINITY};
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
}

// Takes memory block by block until none is left; held until released.
struct Hoard {
  std::vector<std::unique_ptr<char[]>> blocks;
  void TakeAll() {
    blocks.reserve(kHeadroom / kBlock * 2);
    for (;;) {
      char* block = new (std::nothrow) char[kBlock];
      if (block == nullptr) return;
      block[0] = 1;
      blocks.emplace_back(block);
      if (blocks.size() == blocks.capacity()) return;
    }
  }
};

void WorkThatRunsOut() {
  alarm(kHangGuardSeconds);
  LimitAddressSpace();
  apt::ApartmentThread a;
  Hoard hoard;
  int32_t number = 0;
  try {
    // The work takes what is left, and its failure is told with none left.
    a.apartment().Call([&] {
      hoard.TakeAll();
      const std::vector<char> more(kHeadroom);
      (void)more;
    });
  } catch (const com::ComError& e) {
    number = e.Number();
  }
  hoard.blocks.clear();
  std::_Exit(number == kErrOutOfMemory ? 0 : 1);
}

void StopWithNoThreadToHave() {
  alarm(kHangGuardSeconds);
  const db::ServerWaits run([] { return true; });
  LimitAddressSpace();
  Hoard hoard;
  hoard.TakeAll();
  // Its watcher thread cannot start: the stop goes on all the same.
  db::EndServerWaits();
  hoard.blocks.clear();
  std::_Exit(0);
}

class AddressSpaceLimitDeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef KORM_SANITIZED
    GTEST_SKIP() << "the sanitizers cannot run under an address-space limit";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

TEST_F(AddressSpaceLimitDeathTest, WorkThatRunsOutIsToldToItsCaller) {
  EXPECT_EXIT(WorkThatRunsOut(), ::testing::ExitedWithCode(0), "");
}

TEST_F(AddressSpaceLimitDeathTest, AStopNeedsNoThreadItCannotHave) {
  EXPECT_EXIT(StopWithNoThreadToHave(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
