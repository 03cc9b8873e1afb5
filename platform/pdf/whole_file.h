#pragma once
// Whether a downloaded PDF is whole: read through qpdf with its recovery
// off, every object of the cross-reference table (the last revision's, and
// the earlier ones it leads to) read and every stream decoded, every page's
// content piped. A file that reads only by reconstruction (a cross-reference
// that does not hold, a stream length that does not hold, an object cut
// short) is not whole; nor is one whose bytes after the last end-of-file
// marker begin another revision (an update cut short, where a reader would
// quietly open the revision before it).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pdf {

// Empty when the bytes are a whole PDF; else what is wrong with them.
std::string WholePdfFault(std::span<const uint8_t> bytes);

// Whether the bytes that follow the last end-of-file marker hold the start of
// a further revision (an object, a cross-reference, a trailer), as opposed to
// blanks or a tail some servers add (an HTML page).
bool TailHoldsRevision(std::string_view tail);

}  // namespace pdf
