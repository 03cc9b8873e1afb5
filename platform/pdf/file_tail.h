#pragma once
// The bytes of a PDF after its last end-of-file marker: the check reads the
// file up to the marker, while every other reader (the toolkit, qpdf,
// viewers) reads the whole file and looks for its cross-reference from the
// end. What they may take from the tail must not escape the check.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pdf {

inline constexpr std::string_view kEndMarker = "%%EOF";

// Readers look for the cross-reference's "startxref" only in the last this
// many bytes of a file; past them they rebuild the file from whatever looks
// like an object, also inside the streams of the revision checked.
inline constexpr std::size_t kReaderWindow = 1024;

// Why the tail would lead a reader past what the check read: anything it
// may follow ("startxref", a cross-reference, a trailer dictionary, an
// object header), found as plain text wherever it stands, so that neither a
// comment nor markup hides it; or the cut start of a further revision.
// Empty for blanks or what some servers add (an HTML page, an error text).
std::string TailFault(std::string_view tail);

// How many of the bytes of a file to keep so that every reader reads the
// kept file as the check did: all of them when the last "startxref" lies
// within the readers' window of the end; else the bytes up to the last end
// marker and its line end (where a signed revision's range ends), the
// tail after them cut.
std::size_t KeptLength(std::span<const uint8_t> bytes);

}  // namespace pdf
