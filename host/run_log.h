#pragma once
// The engine's log entries written during one download, read back from the
// log folder (UTF-16 files, kept as they are) as UTF-8 text, so the summary
// can show why a case ended in error when the case itself records nothing.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace brivo::host {

class RunLog {
 public:
  // Notes how far each log file of folder reaches now.
  explicit RunLog(std::string folder);

  // The entries written since, one text per entry (its lines joined by
  // "\n"), in file and then write order.
  std::vector<std::string> NewEntries() const;

  // When the run began, on the file system's clock: a file written later is
  // this run's.
  std::filesystem::file_time_type Started() const { return started_; }

 private:
  std::string folder_;
  std::filesystem::file_time_type started_ = std::filesystem::file_time_type::clock::now();
  std::map<std::string, std::uintmax_t> sizes_;
};

// The lines to show for a case: those of the entries that name its ID, else
// those of the entries that name no case of the run at all (the engine's
// own failures); at most maxLines.
std::vector<std::string> LogLinesForCase(const std::vector<std::string>& entries, const std::string& id,
                                         const std::vector<std::string>& runIDs, std::size_t maxLines);

}  // namespace brivo::host
