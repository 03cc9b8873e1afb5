/*
 * Replaces the plain global operator new and delete, so that Take and Give keep a running total in
 * held and its highest value in peak. A HeapMeter notes the total and lowers the peak to it, then
 * reports the rise: start 1000, peak 1500, result 500.
 */
#include "tests/updater/heap_meter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> held{0};
std::atomic<size_t> peak{0};

void* Take(size_t asked) {
  void* p = std::malloc(asked ? asked : 1);
  if (!p) return nullptr;
  // The usable size may exceed the size asked for, but Give can read it back, so both count alike.
  const size_t size = malloc_usable_size(p);
  const size_t now = held.fetch_add(size, std::memory_order_relaxed) + size;
  size_t seen = peak.load(std::memory_order_relaxed);
  // A failed exchange reloads seen, so the loop ends once this total or a higher one is recorded.
  while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
  }
  return p;
}

void Give(void* p) noexcept {
  if (!p) return;
  // Must come before the free, after which the block may not be queried.
  held.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}

void* TakeOrThrow(size_t size) {
  if (void* p = Take(size)) return p;
  throw std::bad_alloc();
}

}  // namespace

// Every plain form is replaced, so each allocation is freed by its own kind.
void* operator new(size_t size) { return TakeOrThrow(size); }
void* operator new[](size_t size) { return TakeOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void operator delete(void* p) noexcept { Give(p); }
void operator delete[](void* p) noexcept { Give(p); }
void operator delete(void* p, size_t) noexcept { Give(p); }
void operator delete[](void* p, size_t) noexcept { Give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Give(p); }

namespace updatertest {

HeapMeter::HeapMeter() : start_(held.load()) { peak.store(start_); }

size_t HeapMeter::PeakAbove() const {
  const size_t most = peak.load();
  return most > start_ ? most - start_ : 0;
}

}  // namespace updatertest
