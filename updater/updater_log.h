#pragma once
// The updater's daily log beside the program: "Errlog" + project + date +
// ".log", UTF-16LE, one entry per call.

#include <string>
#include <string_view>

namespace tarnex {

// Appends "<local date and time>: <message>" and CRLF to the day's log of the
// project in the program folder. Never fails towards its caller.
inline constexpr std::string_view kUpdaterProject = "Tarnex";
void WriteUpdaterLog(std::string_view message, std::string_view project = kUpdaterProject);

// Whether `name` is that of a daily log of the updater's own project,
// of any day.
bool IsUpdaterLogName(std::string_view name);

// A name (a path, an archive entry) as a log entry shows it: the bytes of
// control characters (C0, C1, DEL), of the line and paragraph separators
// and of anything not UTF-8 as "\xNN", so no name can end an entry or begin
// a forged one for any reader.
std::string LoggedName(std::string_view name);

}  // namespace tarnex
