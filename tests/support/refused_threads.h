#pragma once
// Thread starts refused while one lives: each start asks refusal, whose
// errno refuses it (0 lets it start). Threads start again at its end,
// however the test ends.

#include <functional>
#include <utility>

#include "platform/apartment/thread_start.h"

namespace testsupport {

class RefusedThreads {
 public:
  explicit RefusedThreads(std::function<int()> refusal) { apt::SetThreadStartRefusal(std::move(refusal)); }
  ~RefusedThreads() { apt::SetThreadStartRefusal({}); }
  RefusedThreads(const RefusedThreads&) = delete;
  RefusedThreads& operator=(const RefusedThreads&) = delete;
};

}  // namespace testsupport
