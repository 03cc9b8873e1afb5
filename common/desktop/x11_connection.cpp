#include "common/desktop/x11_connection.h"

#include <X11/Xlib.h>

#include <mutex>
#include <utility>
#include <map>

namespace korm::x11 {
namespace {

std::mutex g_mutex;
// Our connections, each with the first error since it was last asked for.
std::map<::Display*, int> g_ours;
XErrorHandler g_previous = nullptr;

int OnError(::Display* display, XErrorEvent* error) {
  {
    std::lock_guard lock(g_mutex);
    if (const auto it = g_ours.find(display); it != g_ours.end()) {
      if (it->second == 0) it->second = error->error_code;
      return 0;
    }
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
  g_ours.emplace(display, 0);
  return std::unique_ptr<Connection>(new Connection(display));
}

Connection::~Connection() {
  XCloseDisplay(display_);
  std::lock_guard lock(g_mutex);
  g_ours.erase(display_);
}

int Connection::SyncError() {
  XSync(display_, False);
  std::lock_guard lock(g_mutex);
  return std::exchange(g_ours[display_], 0);
}

unsigned long Connection::Intern(const char* name) const { return XInternAtom(display_, name, False); }

long Connection::MaxPropertyBytes() const {
  // The core request size: clients are not all ready for more in one piece.
  return XMaxRequestSize(display_) * 4 - 100;
}

}  // namespace korm::x11
