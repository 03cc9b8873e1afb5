#pragma once
// modMain: the updater's command line and its start procedure.

#include <string>
#include <string_view>

#include "updater/process_service.h"

namespace tarnex {

class clsMain;

// Fills the controller from blank-separated "/i:", "/p:", "/r:" and "/s:"
// tokens (case-sensitive keys, the later token wins, other tokens ignored).
// A "/i:" value that is no 32-bit number raises error 13 (or 6 when too big).
void ParseCommandLine(std::string_view commandLine, clsMain& main);

// The whole program: nothing when another updater runs; else parse and
// update, logging a runtime error that escapes. Returns the exit code.
int Main(std::string_view commandLine, ProcessService& processes = SystemProcesses());

}  // namespace tarnex
