#pragma once
// The two sides of the scan benchmarks: the claim's check of a picture file
// as the host runs it (in brivo-check), and libtiff's own full read of the
// same file in process; the peak memory of each, measured in a process of
// its own (peak_memory.h); and the folder their files are written to.

#include <filesystem>
#include <string>

namespace benchsupport {

// The check in brivo-check (spawn, bounds, every page read to its end):
// true when it passes the file.
bool CheckInChecker(const std::string& file);

// libtiff's own full read: every strip of every page decoded into one
// buffer of the page's strip size (a JPEG page's YCbCr given as RGB, as the
// check asks for it). The number of pages read; 0 when a strip fails.
int ReadEveryStrip(const std::string& file);

// The peak resident memory, in MiB, of the check's process, and of a
// process that does libtiff's read alone; 0 when the run failed.
double PeakOfCheckMiB(const std::string& file);
double PeakOfLibtiffMiB(const std::string& file);

// When argv asks for one of the peaks above (as they run this program),
// does the work, prints the peak in MiB and answers true: main then
// returns.
bool AnswerPeak(int argc, char** argv);

// A folder under the system's temporary one, named for the program and
// this process, removed with its files when the run ends.
class RunFolder {
 public:
  explicit RunFolder(const std::string& program);
  ~RunFolder();
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

}  // namespace benchsupport
