#include "common/desktop/window_system.h"

#include <atomic>

namespace korm {
namespace {

std::atomic<WindowSystem*> g_system{nullptr};

}  // namespace

WindowSystem* CurrentWindowSystem() { return g_system.load(std::memory_order_acquire); }

void SetWindowSystem(WindowSystem* system) { g_system.store(system, std::memory_order_release); }

}  // namespace korm
