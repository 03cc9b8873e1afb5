#pragma once
// The small window-procedure layer under window subclassing: every window of
// the process has a procedure that receives its messages, and the procedure
// can be replaced and chained like the platform's window-procedure
// replacement. The X11 backend delivers X events as messages (the message
// number is the event type); tests use their own window system.

#include <cstdint>

namespace korm {

using WindowProcedure = intptr_t (*)(int32_t hwnd, int32_t iMsg, intptr_t wParam, intptr_t lParam);

// The message that tells a window it is being destroyed (X11 DestroyNotify).
inline constexpr int32_t kMsgDestroy = 17;

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // The handle names an existing window.
  virtual bool IsWindow(int32_t hwnd) = 0;
  // The window belongs to the calling process.
  virtual bool IsWindowOfProcess(int32_t hwnd) = 0;
  // Installs proc as the window's procedure and returns the one it replaces;
  // nullptr when the procedure cannot be replaced.
  virtual WindowProcedure SetWindowProcedure(int32_t hwnd, WindowProcedure proc) = 0;
};

// The window system in force for the process; nullptr when none is set.
WindowSystem* CurrentWindowSystem();
// The caller keeps the window system alive while it is in force.
void SetWindowSystem(WindowSystem* system);

inline intptr_t CallWindowProcedure(WindowProcedure proc, int32_t hwnd, int32_t iMsg, intptr_t wParam,
                                    intptr_t lParam) {
  return proc ? proc(hwnd, iMsg, wParam, lParam) : 0;
}

}  // namespace korm
