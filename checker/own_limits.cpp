#include "checker/own_limits.h"

#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>

namespace brivo::check {

namespace {

bool Limit(int resource, rlim_t soft, rlim_t hard) {
  const rlimit limit{soft, hard};
  return ::setrlimit(resource, &limit) == 0;
}

// The hard limit the process runs under; RLIM_INFINITY when none.
rlim_t HardLimit(int resource) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0) return RLIM_INFINITY;
  return limit.rlim_max;
}

void* RunWork(void* work) {
  (*static_cast<const std::function<void()>*>(work))();
  return nullptr;
}

class Attributes {
 public:
  Attributes() { ok_ = ::pthread_attr_init(&attr_) == 0; }
  ~Attributes() {
    if (ok_) ::pthread_attr_destroy(&attr_);
  }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  pthread_attr_t* get() { return ok_ ? &attr_ : nullptr; }

 private:
  pthread_attr_t attr_;
  bool ok_;
};

}  // namespace

OwnLimits LimitSelf(int64_t memoryMiB, int64_t cpuSeconds) {
  // A hard limit may be lowered by anyone, raised only with privilege: the
  // smaller one holds, so the check runs under every user.
  const rlim_t memoryHard = HardLimit(RLIMIT_AS);
  const rlim_t memory = std::min(static_cast<rlim_t>(memoryMiB) << 20, memoryHard);
  const rlim_t cpuHard = std::min(static_cast<rlim_t>(cpuSeconds) + 1, HardLimit(RLIMIT_CPU));
  // SIGXCPU a second before SIGKILL, so that its end reads as time.
  const rlim_t cpu = std::min(static_cast<rlim_t>(cpuSeconds), cpuHard > 1 ? cpuHard - 1 : cpuHard);
  OwnLimits limits;
  limits.set = Limit(RLIMIT_CORE, 0, 0) && Limit(RLIMIT_AS, memory, memory) && Limit(RLIMIT_CPU, cpu, cpuHard);
  limits.memoryMiB = static_cast<int64_t>(memory >> 20);
  limits.cpuSeconds = static_cast<int64_t>(cpu);
  return limits;
}

bool RunOnStack(std::size_t stackBytes, const std::function<void()>& work) {
  Attributes attributes;
  if (attributes.get() == nullptr || ::pthread_attr_setstacksize(attributes.get(), stackBytes) != 0) return false;
  pthread_t thread;
  if (::pthread_create(&thread, attributes.get(), RunWork, const_cast<std::function<void()>*>(&work)) != 0) {
    return false;
  }
  return ::pthread_join(thread, nullptr) == 0;
}

}  // namespace brivo::check
