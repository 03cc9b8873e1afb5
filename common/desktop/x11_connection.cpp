#include "common/desktop/x11_connection.h"

#include <X11/Xlib.h>

#include <mutex>
#include <set>

namespace korm::x11 {
namespace {

std::mutex g_mutex;
std::set<::Display*> g_ours;
XErrorHandler g_previous = nullptr;

int OnError(::Display* display, XErrorEvent* error) {
  {
    std::lock_guard lock(g_mutex);
    if (g_ours.contains(display)) return 0;
  }
  return g_previous ? g_previous(display, error) : 0;
}

void InitOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    XInitThreads();
    g_previous = XSetErrorHandler(&OnError);
  });
}

}  // namespace

std::unique_ptr<Connection> Connection::Open() {
  InitOnce();
  ::Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  std::lock_guard lock(g_mutex);
  g_ours.insert(display);
  return std::unique_ptr<Connection>(new Connection(display));
}

Connection::~Connection() {
  XCloseDisplay(display_);
  std::lock_guard lock(g_mutex);
  g_ours.erase(display_);
}

unsigned long Connection::Intern(const char* name) const { return XInternAtom(display_, name, False); }

long Connection::MaxPropertyBytes() const {
  long words = XExtendedMaxRequestSize(display_);
  if (words == 0) words = XMaxRequestSize(display_);
  return words * 4 - 100;
}

}  // namespace korm::x11
