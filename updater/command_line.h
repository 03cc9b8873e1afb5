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

// "--help" or "-h" among the blank-separated tokens.
bool AsksForHelp(std::string_view commandLine);
const char* UsageText();

inline constexpr int kExitApplied = 0;
inline constexpr int kExitNothingApplied = 1;
// Part of the update was moved into place before the move failed; the
// archive stays for the next run, which applies the rest.
inline constexpr int kExitPartlyApplied = 2;
// The update was applied, but the client asked for could not be started, or
// was not: a signal came during the move, which ended the run once the move
// was done.
inline constexpr int kExitAppliedNotStarted = 3;

// The whole program: the usage text for a help token; nothing when another
// updater runs; else parse and update, logging a runtime error that
// escapes. Returns kExitApplied only when the update was applied and the
// client started when asked (or help was asked for); the client that starts
// the updater does not read it.
int Main(std::string_view commandLine, ProcessService& processes = SystemProcesses());

}  // namespace tarnex
