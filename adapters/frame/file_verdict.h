#pragma once
// The three ends of a file's check, and the kind a file is checked as.
// A damaged (or missing) file is refused and fetched again; a file whose
// check reached no verdict (a bound, a signal, no checker) is neither
// claimed nor removed nor fetched again, and held (plat::HoldFile, with
// the cause) so that nothing writes over it: its item fails naming the
// cause (modCommon::UnjudgedText). So the claim step, the page loop's page
// files and the check of a file found on disk (CachedFileOpens, as the
// kind DownloadKind gives) all act.

#include <string>

#include "adapters/frame/file_claim.h"

namespace brivo::adapters {

struct FileVerdict {
  enum class Is { kOpens, kDamaged, kUnjudged };
  Is is = Is::kDamaged;
  std::string cause;  // kUnjudged: what stopped the check
  bool Opens() const { return is == Is::kOpens; }
  bool Unjudged() const { return is == Is::kUnjudged; }
};

// The check of a file that must be there, not empty and open as kind.
FileVerdict CheckFile(const std::string& file, FileKind kind);

// The kind a download of the file is checked as: the case's document and
// front page as PDFs, its picture and thumbnail as pictures, any other file
// (a page) by its name's extension, as the merge takes it.
FileKind DownloadKind(const std::string& file);


}  // namespace brivo::adapters
