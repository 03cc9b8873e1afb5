#include "host/terminal_echo.h"

#include <unistd.h>

namespace brivo::host {

NoEcho::NoEcho() {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_) != 0) return;
  termios quiet = saved_;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
}

NoEcho::~NoEcho() {
  if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
}

}  // namespace brivo::host
