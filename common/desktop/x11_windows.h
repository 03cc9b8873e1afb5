#pragma once
// The window-procedure layer over X11. Windows of the process are those
// whose _NET_WM_PID names this process (the windows made here carry it, as
// do those of the host's toolkit on its own connection). Every such window
// has a procedure, the default one until replaced; the events of the windows
// made here, and of the others while their procedure is replaced, reach
// their procedures as messages (the message number is the X event type, the
// second parameter the address of the event) when the owning thread calls
// DispatchPending. A window of another connection whose events cannot be
// selected keeps its procedure.

#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "common/desktop/window_system.h"
#include "common/desktop/x11_connection.h"

namespace korm::x11 {

class Windows : public WindowSystem {
 public:
  // nullptr when no X server can be reached.
  static std::unique_ptr<Windows> Open();

  _XDisplay* display() const { return connection_->get(); }
  // A new unmapped top-level window of this process; 0 when it cannot be made.
  int32_t CreateWindow();
  void DestroyWindow(int32_t hwnd);
  // Delivers the events that have arrived to the windows' procedures;
  // returns how many.
  int DispatchPending();

  bool IsWindow(int32_t hwnd) override;
  bool IsWindowOfProcess(int32_t hwnd) override;
  WindowProcedure SetWindowProcedure(int32_t hwnd, WindowProcedure proc) override;

  // The procedure of a window nobody replaced: handles nothing, answers 0.
  static intptr_t DefaultProcedure(int32_t hwnd, int32_t iMsg, intptr_t wParam, intptr_t lParam);

 private:
  explicit Windows(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}
  WindowProcedure ProcedureOf(int32_t hwnd);
  // Selects (or drops) the events of a window made on another connection.
  bool Watch(int32_t hwnd, bool on);

  std::unique_ptr<Connection> connection_;
  std::mutex mutex_;
  std::map<int32_t, WindowProcedure> procedures_;
  std::set<int32_t> made_;  // the windows made here
};

}  // namespace korm::x11
