#pragma once
// The one way the system starts a thread: one it cannot have (no room for
// its stack, a limit on threads) is an error its caller hears, number
// kErrNoThread, "could not start a thread: " and the system's reason,
// never an exception that ends the process where nobody waits for one.

#include <cstdint>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/com/error.h"

namespace apt {

// The system's "no more threads" (ERROR_MAX_THRDS_REACHED as an HRESULT).
inline constexpr int32_t kErrNoThread = static_cast<int32_t>(0x800700A4u);

[[noreturn]] void RaiseNoThread(int reason);

// The errno a start is refused with in tests; 0 lets it start.
int RefusedThreadStart();

template <class Body>
std::thread StartThread(Body&& body) {
  if (const int refused = RefusedThreadStart()) RaiseNoThread(refused);
  try {
    return std::thread(std::forward<Body>(body));
  } catch (const std::system_error& e) {
    RaiseNoThread(e.code().value());
  }
}

// Tests: each start asks refusal first; an errno it answers refuses that
// start. An empty one lets every thread start again.
void SetThreadStartRefusal(std::function<int()> refusal);

}  // namespace apt
