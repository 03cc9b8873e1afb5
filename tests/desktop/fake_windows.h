#pragma once
// A window system in memory: windows of this process with their procedures,
// windows of other processes, and a switch that makes every procedure
// replacement fail.

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/desktop/window_system.h"

namespace desktoptest {

class FakeWindows : public korm::WindowSystem {
 public:
  FakeWindows() { korm::SetWindowSystem(this); }
  ~FakeWindows() override { korm::SetWindowSystem(nullptr); }
  FakeWindows(const FakeWindows&) = delete;
  FakeWindows& operator=(const FakeWindows&) = delete;

  void AddWindow(int32_t hwnd, korm::WindowProcedure proc) { procs[hwnd] = proc; }
  void AddForeignWindow(int32_t hwnd) { foreign.insert(hwnd); }
  void Destroy(int32_t hwnd) { procs.erase(hwnd); }
  // Delivers a message to the window's current procedure.
  intptr_t Send(int32_t hwnd, int32_t msg, intptr_t wParam = 0, intptr_t lParam = 0) {
    return korm::CallWindowProcedure(procs.at(hwnd), hwnd, msg, wParam, lParam);
  }

  bool IsWindow(int32_t hwnd) override { return procs.contains(hwnd) || foreign.contains(hwnd); }
  bool IsWindowOfProcess(int32_t hwnd) override { return procs.contains(hwnd); }
  korm::WindowProcedure SetWindowProcedure(int32_t hwnd, korm::WindowProcedure proc) override {
    if (refuse || !procs.contains(hwnd)) return nullptr;
    ++replacements;
    return std::exchange(procs[hwnd], proc);
  }

  std::map<int32_t, korm::WindowProcedure> procs;
  std::set<int32_t> foreign;
  bool refuse = false;
  int replacements = 0;
};

}  // namespace desktoptest
