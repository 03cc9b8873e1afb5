#pragma once
// A connection to the X server named by DISPLAY, closed with the object.
// Protocol errors on the system's own connections (a requestor window that
// went away, a bad handle asked about) are ignored instead of ending the
// process; errors on the host's connections still reach its handler.

#include <memory>

// Xlib's display type, without its macros in every file that includes this.
struct _XDisplay;

namespace korm::x11 {

class Connection {
 public:
  // nullptr when no X server can be reached.
  static std::unique_ptr<Connection> Open();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  _XDisplay* get() const { return display_; }
  unsigned long Intern(const char* name) const;
  // Waits until the server has handled every request sent; returns the code
  // of the first error of this connection since the last call, 0 for none.
  int SyncError();
  // The largest property written in one piece, in bytes: the server's core
  // request size (larger data goes in pieces).
  long MaxPropertyBytes() const;

 private:
  explicit Connection(_XDisplay* display) : display_(display) {}
  _XDisplay* display_;
};

}  // namespace korm::x11
