#pragma once
// A downloaded PDF opens when qpdf reads it whole within the bounds of one
// document and the toolkit that merges it loads it with its pages. A file
// the check refuses never reaches the toolkit, which reads it whole into
// memory. A file qpdf reads whole but the toolkit refuses for its form
// alone is kept as qpdf writes it again, plainly, when the toolkit loads
// that: the rewrite takes the downloaded file's place.

#include <cstdint>
#include <string>
#include <vector>

namespace brivo::check {

// bytes are the file's; what is odd or wrong is said for the host's log.
bool PdfOpens(const std::string& file, const std::vector<uint8_t>& bytes, int32_t pageBound);

}  // namespace brivo::check
