#include "common/desktop/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <utility>

namespace korm::x11 {
namespace {

constexpr long kEventMask = StructureNotifyMask | ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | FocusChangeMask | PropertyChangeMask;

static_assert(kMsgDestroy == DestroyNotify);

}  // namespace

std::unique_ptr<Windows> Windows::Open() {
  auto connection = Connection::Open();
  if (!connection) return nullptr;
  return std::unique_ptr<Windows>(new Windows(std::move(connection)));
}

intptr_t Windows::DefaultProcedure(int32_t, int32_t, intptr_t, intptr_t) { return 0; }

int32_t Windows::CreateWindow() {
  ::Display* d = display();
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  if (w == None) return 0;
  XSelectInput(d, w, kEventMask);
  const long pid = ::getpid();
  XChangeProperty(d, w, connection_->Intern("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  XSync(d, False);
  std::lock_guard lock(mutex_);
  procedures_[static_cast<int32_t>(w)] = &DefaultProcedure;
  return static_cast<int32_t>(w);
}

void Windows::DestroyWindow(int32_t hwnd) {
  XDestroyWindow(display(), static_cast<Window>(hwnd));
  XSync(display(), False);
}

bool Windows::IsWindow(int32_t hwnd) {
  if (hwnd == 0) return false;
  XWindowAttributes attributes;
  return XGetWindowAttributes(display(), static_cast<Window>(hwnd), &attributes) != 0;
}

bool Windows::IsWindowOfProcess(int32_t hwnd) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int rc = XGetWindowProperty(display(), static_cast<Window>(hwnd), connection_->Intern("_NET_WM_PID"), 0, 1,
                                    False, XA_CARDINAL, &type, &format, &count, &after, &data);
  bool ours = false;
  if (rc == Success && data && format == 32 && count == 1) {
    ours = *reinterpret_cast<const long*>(data) == ::getpid();
  }
  if (data) XFree(data);
  return ours;
}

WindowProcedure Windows::ProcedureOf(int32_t hwnd) {
  std::lock_guard lock(mutex_);
  const auto it = procedures_.find(hwnd);
  return it == procedures_.end() ? &DefaultProcedure : it->second;
}

WindowProcedure Windows::SetWindowProcedure(int32_t hwnd, WindowProcedure proc) {
  if (!proc || !IsWindow(hwnd) || !IsWindowOfProcess(hwnd)) return nullptr;
  std::lock_guard lock(mutex_);
  WindowProcedure& slot = procedures_.try_emplace(hwnd, &DefaultProcedure).first->second;
  return std::exchange(slot, proc);
}

int Windows::DispatchPending() {
  ::Display* d = display();
  int delivered = 0;
  while (XPending(d) > 0) {
    XEvent event;
    XNextEvent(d, &event);
    const auto hwnd = static_cast<int32_t>(event.xany.window);
    CallWindowProcedure(ProcedureOf(hwnd), hwnd, event.type, 0, reinterpret_cast<intptr_t>(&event));
    if (event.type == DestroyNotify && event.xdestroywindow.window == event.xany.window) {
      std::lock_guard lock(mutex_);
      procedures_.erase(hwnd);
    }
    ++delivered;
  }
  return delivered;
}

}  // namespace korm::x11
