#pragma once
// The daily logs a run wrote, as text: every day's file of a project, so a
// run that crossed midnight is read whole and no test depends on the day it
// runs on.

#include <string>
#include <vector>

namespace testsupport {

// The daily logs of project in folder (Errlog<project><yyyyMMdd>.log),
// oldest day first.
std::vector<std::string> DailyLogFiles(const std::string& folder, const std::string& project);

// The entries of those files, decoded from UTF-16LE (each byte-order mark
// dropped) and joined oldest day first; empty when there is none.
std::string ReadDailyLogs(const std::string& folder, const std::string& project);

// The same for a base directory's logs (<base>/LogFile): a test's own base
// holds only the logs of the runs it made.
std::string ReadRunLog(const std::string& baseDirectory, const std::string& project);

}  // namespace testsupport
