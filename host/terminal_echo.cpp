/*
 * Reads a line unseen by clearing the terminal's ECHO flag and later writing the saved settings
 * back. ReadHiddenLine holds one NoEcho for the whole read and, only while that is active, a watch
 * whose callback restores the terminal itself, since _exit runs no destructors.
 */
#include "host/output_writer.h"
#include "host/terminal_echo.h"

#include <unistd.h>

#include <functional>
#include <iostream>

#include "host/interrupt_watch.h"

namespace brivo::host {

NoEcho::NoEcho() {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_) != 0) return;
  termios quiet = saved_;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
}

NoEcho::~NoEcho() { Restore(); }

void NoEcho::Restore() const {
  if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
}

std::optional<std::string> ReadHiddenLine(std::ostream& err, const std::string& prompt) {
  const NoEcho quiet;
  std::optional<InterruptWatch> watch;
  if (quiet.Active()) {
    watch.emplace([&quiet, &err] {
      quiet.Restore();
      // The line the prompt began ends, as Enter would have ended it.
      err << "\n" << std::flush;
      SendOutputBeforeExit();
      _exit(InterruptWatch::ExitCode());
    });
    err << prompt << std::flush;
  }
  std::string line;
  const bool read = static_cast<bool>(std::getline(std::cin, line));
  // The watch's callback uses quiet and err, so it is ended as soon as the read is over.
  watch.reset();
  if (quiet.Active()) err << "\n";
  if (!read) return std::nullopt;
  return line;
}

}  // namespace brivo::host
