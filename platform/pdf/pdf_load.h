#pragma once
// A PDF file as the toolkit loads it: read whole into memory by PoDoFo and
// its page tree walked, so that a broken one fails the load. The claim's
// check asks it without the rest of the toolkit, over bytes it has read:
// PoDoFo reads them where they lie, never a copy.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace PoDoFo {
class PdfMemDocument;
}

namespace pdf {

// Why the toolkit does not load the file with at least one page (PoDoFo's
// reason); empty when it does.
std::string LoadRefusal(const std::string& path);
// The same for the file's bytes already read; path names it in the reason.
std::string LoadRefusal(const std::string& path, std::span<const uint8_t> bytes);

namespace detail {

// Loads the file into pdf; raises kErrPdfData with PoDoFo's reason.
void LoadWhole(PoDoFo::PdfMemDocument& pdf, const std::string& path);
// The same from bytes already read (PoDoFo keeps a copy of them).
void LoadWhole(PoDoFo::PdfMemDocument& pdf, const std::string& path, std::span<const uint8_t> bytes);
// The same with load putting the file into pdf.
void LoadWhole(PoDoFo::PdfMemDocument& pdf, const std::string& path, const std::function<void()>& load);

}  // namespace detail

}  // namespace pdf
