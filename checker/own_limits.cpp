#include "checker/own_limits.h"

#include <pthread.h>
#include <sys/resource.h>

namespace brivo::check {

namespace {

bool Limit(int resource, rlim_t soft, rlim_t hard) {
  const rlimit limit{soft, hard};
  return ::setrlimit(resource, &limit) == 0;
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

bool LimitSelf(int64_t memoryMiB, int64_t cpuSeconds) {
  const auto memory = static_cast<rlim_t>(memoryMiB) << 20;
  const auto cpu = static_cast<rlim_t>(cpuSeconds);
  return Limit(RLIMIT_CORE, 0, 0) && Limit(RLIMIT_AS, memory, memory) && Limit(RLIMIT_CPU, cpu, cpu + 1);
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
