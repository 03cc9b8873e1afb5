#pragma once
// The peak resident memory of a whole `brivo download` of one case whose
// document is made of given PDF files: a PatentLens case that lists one
// document per file, served from the tests' loopback server in this
// process, downloaded by brivo in a process of its own (this program run
// again with an option), which reports its own peak. The checks of the
// files run in brivo-check, processes of their own, and are not counted.

#include <memory>
#include <string>
#include <vector>

namespace benchsupport {

class CaseDownloadPeak {
 public:
  explicit CaseDownloadPeak(const std::vector<std::string>& documents);
  ~CaseDownloadPeak();
  CaseDownloadPeak(const CaseDownloadPeak&) = delete;
  CaseDownloadPeak& operator=(const CaseDownloadPeak&) = delete;

  // The download's peak in MiB, run in a child on a base directory of its
  // own; 0 when it failed (the case did not finish with its document, or
  // not every document was asked for once).
  double RunMiB();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The child's side, when argv names it: runs the download and prints its
// peak in MiB. Returns the exit code; -1 when argv is no such run.
int CaseDownloadChild(int argc, char** argv);

}  // namespace benchsupport
