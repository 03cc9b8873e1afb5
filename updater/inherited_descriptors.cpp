#include "updater/inherited_descriptors.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tarnex {
namespace {

constexpr int kFirst = 3;

bool CloseRange(unsigned first, unsigned last) {
  return first > last || ::syscall(SYS_close_range, first, last, 0U) == 0;
}

}  // namespace

void CloseInheritedDescriptors(int keep, int alsoKeep) {
  const int low = std::min(keep, alsoKeep);
  const int high = std::max(keep, alsoKeep);
  // The gaps around the kept ones, from the first above standard error.
  unsigned first = kFirst;
  bool closed = true;
  for (const int kept : {low, high}) {
    if (kept < kFirst || static_cast<unsigned>(kept) < first) continue;
    closed = closed && CloseRange(first, static_cast<unsigned>(kept) - 1);
    first = static_cast<unsigned>(kept) + 1;
  }
  closed = closed && CloseRange(first, ~0U);
  if (!closed) CloseInheritedDescriptorsOneByOne(keep, alsoKeep);
}

void CloseInheritedDescriptorsOneByOne(int keep, int alsoKeep) {
  // No descriptor lies at or above the limit the process may open up to.
  rlimit limit{};
  const rlim_t end = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? limit.rlim_cur
                                                                                                  : 1U << 20;
  for (rlim_t fd = kFirst; fd < end; ++fd)
    if (static_cast<int>(fd) != keep && static_cast<int>(fd) != alsoKeep) ::close(static_cast<int>(fd));
}

}  // namespace tarnex
