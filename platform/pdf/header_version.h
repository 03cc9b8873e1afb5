#pragma once
// The PDF version a document claims, read as qpdf's getVersionAsPDFVersion
// reads it, which compiles a regular expression on every call: for a merge
// of many small files that cost more than a fifth of the merge.

#include <qpdf/PDFVersion.hh>

#include <string_view>

class QPDF;

namespace pdf {

// The version in a header's text ("1.7", leading blanks skipped) at the
// extension level given; 1.3 where the text holds none. Raises
// std::range_error for a number too large for an int, as qpdf does.
PDFVersion HeaderVersion(std::string_view header, int extensionLevel);

// pdf's header version with the extension level its catalog declares.
PDFVersion DocumentVersion(QPDF& pdf);

}  // namespace pdf
