#pragma once
// Points of a command where the program waits when a test asks for it, so
// that a signal sent from outside lands in that phase and no other:
// BRIVO_PAUSE_AT="POINT:FILE" makes the program add a line to FILE at
// POINT and wait there until a signal comes (what the signal does then is
// the command's own: it may end the process, or the command goes on) or
// FILE is removed (programs that share FILE go on together). Without the
// variable, or at another point, nothing happens.

#include <string_view>

namespace brivo::host {

void PausePoint(std::string_view point);

}  // namespace brivo::host
