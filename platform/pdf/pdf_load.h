#pragma once
// A PDF file as the toolkit loads it: read whole into memory by PoDoFo and
// its page tree walked, so that a broken one fails the load. The claim's
// check asks it without the rest of the toolkit.

#include <string>

namespace PoDoFo {
class PdfMemDocument;
}

namespace pdf {

// Why the toolkit does not load the file with at least one page (PoDoFo's
// reason); empty when it does.
std::string LoadRefusal(const std::string& path);

namespace detail {

// Loads the file into pdf; raises kErrPdfData with PoDoFo's reason.
void LoadWhole(PoDoFo::PdfMemDocument& pdf, const std::string& path);

}  // namespace detail

}  // namespace pdf
