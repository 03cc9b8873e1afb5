// The dispatcher window procedure: hands a watched message to the attached
// objects and chains to the window's previous procedure as the first-attached
// object asks.

#include "common/desktop/subclass_module.h"
#include "common/desktop/subclass_registry.h"
#include "common/desktop/window_system.h"

namespace korm::modSubclass {
namespace {

ISubclass* ObjectAt(const Registry& reg, int32_t hwnd, int32_t iMsg, intptr_t pos) {
  return reinterpret_cast<ISubclass*>(reg.Get(Registry::ObjectKey(hwnd, iMsg, pos)));
}

// The window is going away: its previous procedure comes back, and its
// per-message entries go too, so nothing later calls an object that may be
// released by then or mistakes a new window with the same handle for it.
void UndoSubclass(Registry& reg, int32_t hwnd) {
  if (reg.Get(Registry::CountKey(hwnd)) == 0) return;
  if (const intptr_t previous = reg.Get(Registry::WindowKey(hwnd))) {
    if (WindowSystem* ws = CurrentWindowSystem()) {
      ws->SetWindowProcedure(hwnd, reinterpret_cast<WindowProcedure>(previous));
    }
  }
  reg.Set(Registry::WindowKey(hwnd), 0);
  reg.Set(Registry::CountKey(hwnd), 0);
  reg.DropMessages(hwnd);
}

}  // namespace

intptr_t WindowProc(int32_t hwnd, int32_t iMsg, intptr_t wParam, intptr_t lParam) {
  Registry& reg = Registry::ForThread();
  const auto previous = reinterpret_cast<WindowProcedure>(reg.Get(Registry::WindowKey(hwnd)));
  if (!previous) return 0;

  const int32_t watched = iMsg;
  const intptr_t count = reg.Get(Registry::MessageCountKey(hwnd, watched));
  if (count == 0) {
    if (iMsg == kMsgDestroy) UndoSubclass(reg, hwnd);
    return CallWindowProcedure(previous, hwnd, iMsg, wParam, lParam);
  }

  intptr_t result = 0;
  bool previousCalled = false;
  for (intptr_t pos = count; pos >= 1; --pos) {
    ISubclass* object = ObjectAt(reg, hwnd, watched, pos);
    if (!object) continue;
    if (pos == 1 && object->MsgResponse(iMsg) == emrPreprocess && !previousCalled) {
      result = CallWindowProcedure(previous, hwnd, iMsg, wParam, lParam);
      previousCalled = true;
    }
    result = object->WindowProc(hwnd, iMsg, wParam, lParam);
  }

  if (ISubclass* first = ObjectAt(reg, hwnd, watched, 1)) {
    if (first->MsgResponse(iMsg) == emrPostProcess && !previousCalled) {
      return CallWindowProcedure(previous, hwnd, iMsg, wParam, lParam);
    }
  }
  return result;
}

}  // namespace korm::modSubclass
