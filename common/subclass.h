#pragma once
// ISubclass: what the host's window-message watchers implement. Window
// handles and message numbers are 32-bit; the two message parameters and the
// result are pointer-sized, as on 64-bit desktops (a parameter may carry the
// address of the event).

#include <cstdint>

namespace korm {

enum EMsgResponse : int32_t {
  emrConsume = 0,      // the window's previous procedure is not called
  emrPostProcess = 1,  // called after the watchers; its result stands
  emrPreprocess = 2,   // called before the first-attached watcher
};

class ISubclass {
 public:
  virtual ~ISubclass() = default;
  virtual intptr_t WindowProc(int32_t, int32_t, intptr_t, intptr_t) { return 0; }
  // The watcher may write another message number into CurrentMessage; the
  // rest of the dispatch then sees that number.
  virtual EMsgResponse MsgResponse(int32_t&) { return emrConsume; }
};

namespace modSubclass {
// Logs failure code 13081..13084 of window subclassing through the thread's
// current context; error 91 when the thread has none.
void ErrRaise(int32_t code);
}  // namespace modSubclass

}  // namespace korm
