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
  made_.insert(static_cast<int32_t>(w));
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

// A window of the process made on another connection (the host's toolkit)
// sends its events to that connection only: this one selects them too. Only
// one client may take a window's button presses; when its own client has,
// the other events are still selected.
bool Windows::Watch(int32_t hwnd, bool on) {
  ::Display* d = display();
  const auto w = static_cast<Window>(hwnd);
  connection_->SyncError();  // forget errors of earlier requests
  if (!on) {
    XSelectInput(d, w, NoEventMask);
    connection_->SyncError();
    return true;
  }
  XSelectInput(d, w, kEventMask);
  int error = connection_->SyncError();
  if (error == BadAccess) {
    XSelectInput(d, w, kEventMask & ~ButtonPressMask);
    error = connection_->SyncError();
  }
  return error == Success;
}

WindowProcedure Windows::SetWindowProcedure(int32_t hwnd, WindowProcedure proc) {
  if (!proc || !IsWindow(hwnd) || !IsWindowOfProcess(hwnd)) return nullptr;
  std::lock_guard lock(mutex_);
  if (made_.contains(hwnd)) return std::exchange(procedures_[hwnd], proc);
  const auto it = procedures_.find(hwnd);
  if (it == procedures_.end()) {
    if (proc == &DefaultProcedure) return &DefaultProcedure;
    if (!Watch(hwnd, true)) return nullptr;
    procedures_.emplace(hwnd, proc);
    return &DefaultProcedure;
  }
  const WindowProcedure previous = std::exchange(it->second, proc);
  // Back to the default procedure: nothing of this window is wanted here.
  if (proc == &DefaultProcedure) {
    procedures_.erase(it);
    Watch(hwnd, false);
  }
  return previous;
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
      made_.erase(hwnd);
    }
    ++delivered;
  }
  return delivered;
}

}  // namespace korm::x11
