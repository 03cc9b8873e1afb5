#include "tests/address_space/limit.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORM_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KORM_SANITIZED 1
#endif
#endif

namespace addrspace {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

std::size_t AddressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

void LimitAddressSpace() {
  const rlimit limit{AddressSpaceInUse() + kHeadroom, RLIM_INFINITY};
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
}

void Hoard::TakeAll(std::size_t smallest) {
  blocks.reserve(kHeadroom / kBlock * 2 + 1024);
  for (std::size_t size = kBlock; size >= smallest; size /= 16) {
    for (;;) {
      char* block = new (std::nothrow) char[size];
      if (block == nullptr) break;
      block[0] = 1;
      blocks.emplace_back(block);
      if (blocks.size() == blocks.capacity()) return;
    }
  }
}

void Hoard::Release(std::size_t bytes) {
  std::size_t released = 0;
  while (released < bytes && !blocks.empty()) {
    released += malloc_usable_size(blocks.back().get());
    blocks.pop_back();
  }
}

void AddressSpaceLimitDeathTest::SetUp() {
#ifdef KORM_SANITIZED
  GTEST_SKIP() << "the sanitizers cannot run under an address-space limit";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
}

}  // namespace addrspace
