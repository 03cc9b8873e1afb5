#pragma once
// The bytes of a PDF after the end marker of the revision readers take: the
// check reads the file up to the marker, while every other reader (the toolkit, qpdf,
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
// marker names the end marker the tail follows.
std::string TailFault(std::string_view tail, std::string_view marker = "the last end-of-file marker");

// The revision every reader of the file takes: the one whose "startxref"
// is the last before the last end marker, as readers find it. A marker
// may also stand in a string or a stream of a later update (a title
// "(Amendment %%EOF)", a CMap's "%%EOF" line); then more than the number,
// blanks and comments lies between that "startxref" and the last marker,
// and the revision ends at the marker after its own number (at its five
// bytes, also when the update goes on in the same line): all after it is
// its tail, which holds that update. So too when the "startxref" itself
// stands in such a string, naming an earlier revision's sections: an end
// marker between those sections and it ends the revision there.
struct Revision {
  std::size_t end = 0;                            // past its end marker; 0: the file has no marker
  std::size_t startxref = std::string_view::npos;  // where its "startxref" stands, if anywhere
  bool lastMarker = true;                         // whether it ends at the file's last marker
  std::string fault;                              // why no reader's revision ends there
};
Revision LastRevision(std::string_view text);

// How many of the bytes of a file to keep so that every reader reads the
// kept file as the check did: all of them when the revision's "startxref"
// lies within the readers' window of the end; else the bytes up to the
// revision's end marker and its line end (where a signed revision's range
// ends), the tail after them cut.
std::size_t KeptLength(std::span<const uint8_t> bytes);

}  // namespace pdf
