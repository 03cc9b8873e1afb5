#include "platform/pdf/pdf_load.h"

#include <podofo.h>

#include <istream>
#include <memory>
#include <streambuf>
#include <vector>

#include "platform/image/file_bytes.h"
#include "platform/pdf/pdf_error.h"
#include "platform/pdf/podofo_guard.h"

namespace pdf {

namespace {

// The bytes as a stream, read where they lie: PoDoFo's own buffer device
// copies them twice over.
class BytesBuf : public std::streambuf {
 public:
  explicit BytesBuf(std::span<const uint8_t> bytes) {
    char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
    setg(begin, begin, begin + bytes.size());
  }

 protected:
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    const off_type size = egptr() - eback();
    const off_type from = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? gptr() - eback() : size;
    if (off < -from || off > size - from) return pos_type(off_type(-1));
    setg(eback(), eback() + from + off, egptr());
    return pos_type(from + off);
  }
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
    return seekoff(off_type(pos), std::ios_base::beg, which);
  }
};

}  // namespace

namespace detail {

void LoadWhole(PoDoFo::PdfMemDocument& pdf, const std::string& path) {
  LoadWhole(pdf, path, img::ReadFileBytes(path, "PdfToolkit.LoadFromFile"));
}

void LoadWhole(PoDoFo::PdfMemDocument& pdf, const std::string& path, std::span<const uint8_t> bytes) {
  // The document reads objects from its device as it needs them, after
  // these bytes are gone: the device holds a copy.
  LoadWhole(pdf, path, [&] {
    pdf.LoadFromBuffer(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  });
}

void LoadWhole(PoDoFo::PdfMemDocument& pdf, const std::string& path, const std::function<void()>& load) {
  Guard("PdfToolkit.LoadFromFile", kErrPdfData, "Cannot read the PDF file " + path, [&] {
    load();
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
    // The stream outlives the document, which reads from it to its end.
    BytesBuf buffer(bytes);
    std::istream stream(&buffer);
    PoDoFo::PdfMemDocument pdf;
    detail::LoadWhole(pdf, path, [&] {
      pdf.LoadFromDevice(PoDoFo::PdfRefCountedInputDevice(std::make_unique<PoDoFo::PdfInputDevice>(&stream).release()));
    });
    if (pdf.GetPageCount() > 0) return {};
    return "Cannot read the PDF file " + path + ": it has no pages";
  } catch (const com::ComError& e) {
    return e.Description();
  }
}

}  // namespace pdf
