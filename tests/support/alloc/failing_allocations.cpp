#include "tests/support/alloc/failing_allocations.h"

#include <cstdlib>
#include <new>

namespace testsupport {
namespace {

thread_local std::size_t t_toPass = 0;
thread_local std::size_t t_toFail = 0;
thread_local std::size_t t_failed = 0;
thread_local std::size_t t_atLeast = 0;

void* Allocate(std::size_t size) {
  if (size < t_atLeast) {
    // Neither counted nor failed.
  } else if (t_toPass > 0) {
    --t_toPass;
  } else if (t_toFail > 0) {
    --t_toFail;
    ++t_failed;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void FailNextAllocations(std::size_t n, std::size_t after, std::size_t atLeast) noexcept {
  t_toPass = n == 0 ? 0 : after;
  t_toFail = n;
  t_failed = 0;
  t_atLeast = n == 0 ? 0 : atLeast;
}

std::size_t FailedAllocations() noexcept { return t_failed; }

}  // namespace testsupport

// Every form of the plain operators goes through the same pair, so the
// sanitizers see malloc matched with free.
void* operator new(std::size_t size) { return testsupport::Allocate(size); }
void* operator new[](std::size_t size) { return testsupport::Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return testsupport::Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return testsupport::Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
