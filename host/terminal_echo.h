#pragma once
// Terminal echo off while a secret is typed on standard input.

#include <termios.h>

#include <optional>
#include <ostream>
#include <string>

namespace brivo::host {

// Turns terminal echo off for its lifetime when standard input is a terminal.
class NoEcho {
 public:
  NoEcho();
  ~NoEcho();
  NoEcho(const NoEcho&) = delete;
  NoEcho& operator=(const NoEcho&) = delete;
  bool Active() const { return active_; }
  // Puts the terminal back as it was found; the destructor does too.
  void Restore() const;

 private:
  termios saved_{};
  bool active_ = false;
};

// One line of standard input, not echoed when it is a terminal, which is
// then shown prompt first (on err). Ctrl-C, Ctrl-\, SIGTERM or a closed
// terminal while it waits puts the terminal back as it was and ends the
// process as the signal does (130, 131, 143 or 129): no destructor runs on
// a signal, and nothing is stored yet then.
// nullopt at the end of the input.
std::optional<std::string> ReadHiddenLine(std::ostream& err, const std::string& prompt);

}  // namespace brivo::host
