#pragma once
// A downloaded PDF opens when qpdf reads it whole within the bounds of one
// document, every reader reads the file kept as the check did, and the
// toolkit that merges it loads it with its pages: as it is, or, for a file
// it refuses for its form alone, as qpdf writes it again plainly. The file
// is kept as the site sent it (a signature over its bytes holds); only a
// tail past the end marker that readers would search through is cut. A
// file the check refuses never reaches the toolkit, which reads it whole
// into memory.

#include <cstdint>
#include <string>
#include <vector>

#include "checker/tail_cut.h"

namespace brivo::check {

// bytes are the file's as read, identity the file they were read from
// (once its tail is cut, the file as cut); what is odd or wrong is said
// for the host's log. With plainCopy, the toolkit's plain copy of the
// whole file is written to that new path instead (the file itself is left
// as it is), and true means it was.
bool PdfOpens(const std::string& file, const std::vector<uint8_t>& bytes, FileIdentity& identity, int32_t pageBound,
              const std::string& plainCopy = {});

}  // namespace brivo::check
