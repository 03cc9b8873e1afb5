#include "updater/inherited_descriptors.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace tarnex {
namespace {

constexpr unsigned kFirst = 3;
constexpr unsigned kLast = ~0U;

bool CloseRange(unsigned first, unsigned last) {
  return first > last || ::syscall(SYS_close_range, first, last, 0U) == 0;
}

}  // namespace

void CloseInheritedDescriptors(int keep) {
  const bool closed = keep >= static_cast<int>(kFirst)
                          ? CloseRange(kFirst, static_cast<unsigned>(keep) - 1) &&
                                CloseRange(static_cast<unsigned>(keep) + 1, kLast)
                          : CloseRange(kFirst, kLast);
  if (!closed) CloseInheritedDescriptorsOneByOne(keep);
}

void CloseInheritedDescriptorsOneByOne(int keep) {
  // No descriptor lies at or above the limit the process may open up to.
  rlimit limit{};
  const rlim_t end = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? limit.rlim_cur
                                                                                                  : 1U << 20;
  for (rlim_t fd = kFirst; fd < end; ++fd)
    if (static_cast<int>(fd) != keep) ::close(static_cast<int>(fd));
}

}  // namespace tarnex
