#include "common/desktop/clipboard_x11_reader.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include "common/desktop/x11_connection.h"

namespace korm::x11 {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The whole property, deleted once read; nothing when it is not there.
std::optional<std::string> TakeProperty(::Display* d, Window w, Atom property, Atom* type) {
  std::string bytes;
  long offset = 0;
  for (;;) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, offset, 1 << 16, False, AnyPropertyType, &actualType, &format, &count,
                           &after, &data) != Success) {
      return std::nullopt;
    }
    if (actualType == None) {
      if (data) XFree(data);
      return std::nullopt;
    }
    *type = actualType;
    // Format-32 items arrive as longs, whatever their width on the wire.
    const std::size_t itemSize = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
    bytes.append(reinterpret_cast<const char*>(data), count * itemSize);
    XFree(data);
    offset += static_cast<long>(count * static_cast<unsigned long>(format / 8) / 4);
    if (after == 0) break;
  }
  XDeleteProperty(d, w, property);
  return bytes;
}

}  // namespace

ClipboardReader::ClipboardReader(std::unique_ptr<Connection> connection, std::chrono::milliseconds answerTime)
    : connection_(std::move(connection)), answerTime_(answerTime) {
  ::Display* d = connection_->get();
  window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(d, window_, PropertyChangeMask);
  clipboard_ = connection_->Intern("CLIPBOARD");
  property_ = connection_->Intern("KORM_CLIPBOARD");
}

ClipboardReader::~ClipboardReader() {
  if (window_ != None) XDestroyWindow(connection_->get(), window_);
}

std::unique_ptr<ClipboardReader> ClipboardReader::Open(std::chrono::milliseconds answerTime) {
  auto connection = Connection::Open();
  if (!connection) return nullptr;
  return std::unique_ptr<ClipboardReader>(new ClipboardReader(std::move(connection), answerTime));
}

bool ClipboardReader::WaitFor(int eventType, void* out) {
  ::Display* d = connection_->get();
  XEvent* event = static_cast<XEvent*>(out);
  const auto deadline = SteadyClock::now() + answerTime_;
  for (;;) {
    while (XPending(d) > 0) {
      XNextEvent(d, event);
      if (event->type == eventType && event->xany.window == window_) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0) return false;
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(left.count()));
  }
}

std::optional<std::string> ClipboardReader::Convert(unsigned long target, unsigned long* type) {
  ::Display* d = connection_->get();
  if (XGetSelectionOwner(d, clipboard_) == None) return std::nullopt;
  XConvertSelection(d, clipboard_, target, property_, window_, CurrentTime);
  XFlush(d);
  XEvent event;
  if (!WaitFor(SelectionNotify, &event) || event.xselection.property == None) return std::nullopt;
  Atom actual = None;
  std::optional<std::string> bytes = TakeProperty(d, window_, property_, &actual);
  if (!bytes) return std::nullopt;
  // A large answer comes in pieces: each new value of the property is the
  // next piece, and an empty one ends it.
  if (actual == connection_->Intern("INCR")) {
    std::string whole;
    for (;;) {
      XEvent notify;
      do {
        if (!WaitFor(PropertyNotify, &notify)) return std::nullopt;
      } while (notify.xproperty.atom != property_ || notify.xproperty.state != PropertyNewValue);
      std::optional<std::string> piece = TakeProperty(d, window_, property_, &actual);
      if (!piece) return std::nullopt;
      if (piece->empty()) break;
      whole += *piece;
    }
    bytes = std::move(whole);
  }
  *type = actual;
  return bytes;
}

std::optional<std::vector<std::string>> ClipboardReader::Targets() {
  unsigned long type = None;
  const std::optional<std::string> bytes = Convert(connection_->Intern("TARGETS"), &type);
  if (!bytes || (type != XA_ATOM && type != connection_->Intern("TARGETS"))) return std::nullopt;
  std::vector<std::string> names;
  const auto* atoms = reinterpret_cast<const long*>(bytes->data());
  for (std::size_t i = 0; i < bytes->size() / sizeof(long); ++i) {
    char* name = XGetAtomName(connection_->get(), static_cast<Atom>(atoms[i]));
    if (name) {
      names.emplace_back(name);
      XFree(name);
    }
  }
  return names;
}

std::optional<std::string> ClipboardReader::Read(const std::string& target) {
  unsigned long type = None;
  return Convert(connection_->Intern(target.c_str()), &type);
}

}  // namespace korm::x11
