// Attaching and detaching watchers.

#include <string>

#include "common/desktop/subclass_module.h"
#include "common/desktop/subclass_registry.h"
#include "common/desktop/window_system.h"

namespace korm::modSubclass {
namespace {

intptr_t Id(ISubclass& iwp) { return reinterpret_cast<intptr_t>(&iwp); }

// The object's position among the watchers of (hwnd, iMsg); 0 when absent.
intptr_t PositionOf(const Registry& reg, ISubclass& iwp, int32_t hwnd, int32_t iMsg) {
  const intptr_t count = reg.Get(Registry::MessageCountKey(hwnd, iMsg));
  for (intptr_t i = 1; i <= count; ++i) {
    if (reg.Get(Registry::ObjectKey(hwnd, iMsg, i)) == Id(iwp)) return i;
  }
  return 0;
}

// 0 when the window may be watched, else the failure code.
int32_t CheckWindow(int32_t hwnd) {
  WindowSystem* ws = CurrentWindowSystem();
  if (!ws || !ws->IsWindow(hwnd)) return 13083;
  if (!ws->IsWindowOfProcess(hwnd)) return 13084;
  return 0;
}

}  // namespace

void AttachMessage(ISubclass& iwp, int32_t hwnd, int32_t iMsg) {
  if (const int32_t failure = CheckWindow(hwnd)) {
    ErrRaise(failure);
    return;
  }
  Registry& reg = Registry::ForThread();
  if (PositionOf(reg, iwp, hwnd, iMsg) != 0) {
    ErrRaise(13082);
    return;
  }
  const std::string countKey = Registry::MessageCountKey(hwnd, iMsg);
  const intptr_t count = reg.Get(countKey) + 1;
  reg.Set(countKey, count);
  reg.Set(Registry::ObjectKey(hwnd, iMsg, count), Id(iwp));

  if (reg.Get(Registry::CountKey(hwnd)) == 0) {
    const WindowProcedure previous = CurrentWindowSystem()->SetWindowProcedure(hwnd, &WindowProc);
    if (!previous) {
      reg.Set(Registry::ObjectKey(hwnd, iMsg, count), 0);
      reg.Set(countKey, count - 1);
      ErrRaise(13081);
      return;
    }
    reg.Set(Registry::WindowKey(hwnd), reinterpret_cast<intptr_t>(previous));
  }
  reg.Set(Registry::CountKey(hwnd), reg.Get(Registry::CountKey(hwnd)) + 1);
}

void DetachMessage(ISubclass& iwp, int32_t hwnd, int32_t iMsg) {
  if (CheckWindow(hwnd) != 0) return;
  Registry& reg = Registry::ForThread();
  const intptr_t position = PositionOf(reg, iwp, hwnd, iMsg);
  if (position == 0) return;

  const std::string countKey = Registry::MessageCountKey(hwnd, iMsg);
  const intptr_t count = reg.Get(countKey);
  for (intptr_t i = position; i < count; ++i) {
    reg.Set(Registry::ObjectKey(hwnd, iMsg, i), reg.Get(Registry::ObjectKey(hwnd, iMsg, i + 1)));
  }
  reg.Set(Registry::ObjectKey(hwnd, iMsg, count), 0);
  reg.Set(countKey, count - 1);

  const std::string windowCountKey = Registry::CountKey(hwnd);
  const intptr_t attachments = reg.Get(windowCountKey);
  if (attachments == 1) {
    if (const intptr_t previous = reg.Get(Registry::WindowKey(hwnd))) {
      CurrentWindowSystem()->SetWindowProcedure(hwnd, reinterpret_cast<WindowProcedure>(previous));
    }
    reg.Set(Registry::WindowKey(hwnd), 0);
  }
  reg.Set(windowCountKey, attachments - 1);
}

}  // namespace korm::modSubclass
