#include "platform/pdf/pdf_load.h"

#include <podofo.h>

#include <vector>

#include "platform/image/file_bytes.h"
#include "platform/pdf/pdf_error.h"
#include "platform/pdf/podofo_guard.h"

namespace pdf {

namespace detail {

void LoadWhole(PoDoFo::PdfMemDocument& pdf, const std::string& path) {
  LoadWhole(pdf, path, img::ReadFileBytes(path, "PdfToolkit.LoadFromFile"));
}

void LoadWhole(PoDoFo::PdfMemDocument& pdf, const std::string& path, std::span<const uint8_t> bytes) {
  Guard("PdfToolkit.LoadFromFile", kErrPdfData, "Cannot read the PDF file " + path, [&] {
    pdf.LoadFromBuffer(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    // Walks the page tree now, so a broken one fails the load.
    for (int i = 0; i < pdf.GetPageCount(); ++i) {
      if (pdf.GetPage(i) == nullptr) {
        PODOFO_RAISE_ERROR_INFO(PoDoFo::ePdfError_PageNotFound, ("page " + std::to_string(i + 1)).c_str());
      }
    }
  });
}

}  // namespace detail

std::string LoadRefusal(const std::string& path) {
  try {
    return LoadRefusal(path, img::ReadFileBytes(path, "PdfToolkit.LoadFromFile"));
  } catch (const com::ComError& e) {
    return e.Description();
  }
}

std::string LoadRefusal(const std::string& path, std::span<const uint8_t> bytes) {
  detail::InitLibraries();
  try {
    PoDoFo::PdfMemDocument pdf;
    detail::LoadWhole(pdf, path, bytes);
    if (pdf.GetPageCount() > 0) return {};
    return "Cannot read the PDF file " + path + ": it has no pages";
  } catch (const com::ComError& e) {
    return e.Description();
  }
}

}  // namespace pdf
