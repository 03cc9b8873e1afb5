#pragma once
// modSubclass: host objects watch chosen messages of the process's windows.
// The first attachment to a window installs the dispatcher as its procedure;
// the last detachment puts the previous procedure back. Failures are logged
// through the thread's current context, never raised.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/subclass.h"

namespace korm::modSubclass {

void AttachMessage(ISubclass& iwp, int32_t hwnd, int32_t iMsg);
void DetachMessage(ISubclass& iwp, int32_t hwnd, int32_t iMsg);

// The dispatcher window procedure.
intptr_t WindowProc(int32_t hwnd, int32_t iMsg, intptr_t wParam, intptr_t lParam);

// The calling thread's attachment registry: the entry under key, 0 when absent.
intptr_t RegistryEntry(std::string_view key);
std::size_t RegistrySize();

}  // namespace korm::modSubclass
