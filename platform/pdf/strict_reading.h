#pragma once
// How every check and rewrite opens a downloaded PDF with qpdf.

class QPDF;

namespace pdf {

// No recovery (a file qpdf must reconstruct is not whole) and a private
// logger that discards everything: nothing reaches the standard streams, and
// threads reading files at once share no output state.
void ReadStrictlyAndQuietly(QPDF& pdf);

}  // namespace pdf
