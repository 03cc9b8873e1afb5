#pragma once
// Terminal echo off while a secret is typed on standard input.

#include <termios.h>

namespace brivo::host {

// Turns terminal echo off for its lifetime when standard input is a terminal.
class NoEcho {
 public:
  NoEcho();
  ~NoEcho();
  NoEcho(const NoEcho&) = delete;
  NoEcho& operator=(const NoEcho&) = delete;
  bool Active() const { return active_; }

 private:
  termios saved_{};
  bool active_ = false;
};

}  // namespace brivo::host
