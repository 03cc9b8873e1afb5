#pragma once
// Test pictures written by the tests themselves, and the outside PDF tools
// (qpdf, pdfinfo, pdffonts, pdftotext) run as processes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/image/bitmap.h"

namespace mediatest {

// A picture whose samples come from f(x, y, channel).
img::Bitmap MakeBitmap(int width, int height, int channels, const std::function<uint8_t(int, int, int)>& f);
// Black-and-white page: white with a black rectangle [x0, x1) x [y0, y1).
img::Bitmap BlackBox(int width, int height, int x0, int y0, int x1, int y1);

// PNG through libpng; alpha(x, y) adds an alpha channel; dpi > 0 adds a
// pHYs chunk.
void WritePng(const std::string& path, const img::Bitmap& b, const std::function<uint8_t(int, int)>& alpha = nullptr,
              double dpi = 0);

// The PNG with a chunk of the given type and data put before its IEND, as
// writers put text after the image data.
std::vector<uint8_t> WithChunkBeforeEnd(const std::vector<uint8_t>& png, const std::string& type,
                                        const std::string& data);

// A blank JPEG written by libjpeg (progressive: with its own
// progression). Colour pictures have their luma sampled lumaH x lumaV times
// the chroma (1 x 1: 4:4:4, 2 x 2: 4:2:0); four components are CMYK.
std::vector<uint8_t> BlankJpeg(int width, int height, int components, bool progressive = false, int lumaH = 1,
                               int lumaV = 1);

// Where a baseline JPEG's entropy-coded data begins: after its SOS
// segment's header.
std::size_t ScanDataAt(const std::vector<uint8_t>& jpeg);
// The JPEG with the second half of its entropy-coded data zeros, as a
// download whose second half never came.
std::vector<uint8_t> ScanHalfZeroed(const std::vector<uint8_t>& jpeg);

enum class TiffKind { Lzw, FaxG3, FaxG4, Jpeg, PackBits };
// Each bitmap becomes one page; the fax kinds need black-and-white grey
// bitmaps and are written as 1-bit min-is-white pages, JPEG pages (each
// strip a whole JPEG) grey or in YCbCr as scanners write them. openMode is
// libtiff's: "w" (the machine's byte order), "wb" or "wl" for big- or
// little-endian, with "8" for BigTIFF.
void WriteTiff(const std::string& path, const std::vector<img::Bitmap>& pages, TiffKind kind, double dpi = 0,
               const char* openMode = "w");

// G4 or JPEG pages, one strip each, as some scanners write them: each
// page's directory first, then its strip, and no StripByteCounts, so a
// reader takes each strip to run to the end of the file. scratch is where
// libtiff writes the pages first.
std::vector<uint8_t> WithoutStripSizes(const std::string& scratch, const std::vector<img::Bitmap>& pages,
                                       TiffKind kind);
// A one-page G4 fax file of width x height (stripes, a few KB) so written.
std::vector<uint8_t> FaxWithoutStripSizes(const std::string& scratch, uint32_t width, uint32_t height);

// A little-endian classic TIFF written by hand, for layouts libtiff does
// not write: data put where asked, each page's entries in the order given
// (unsorted, of unknown tags), values that do not fit in an entry put
// before its directory.
class HandTiff {
 public:
  struct Entry {
    uint16_t tag;
    uint16_t type;                  // TIFF_ASCII, TIFF_SHORT, TIFF_LONG ...
    std::vector<uint32_t> values;   // ASCII and BYTE: one a byte
  };
  HandTiff();
  // Appends bytes (at an even offset); where they are.
  uint32_t Put(const std::vector<uint8_t>& bytes);
  void AddPage(const std::vector<Entry>& entries);
  const std::vector<uint8_t>& Bytes() const { return out_; }

 private:
  std::vector<uint8_t> out_;
  std::size_t link_ = 4;  // where the last directory's link to the next is
};

// GIF through giflib, palette built from the picture's colours (at most
// 256); transparentIndex >= 0 marks that palette entry transparent.
void WriteGif(const std::string& path, const img::Bitmap& b, bool interlaced = false, int transparentIndex = -1);
// An animated GIF: one frame per picture, all of the first one's size, one
// palette for all.
void WriteGif(const std::string& path, const std::vector<img::Bitmap>& frames);

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);
// The first n bytes of a file written to another file.
void WriteTruncated(const std::string& from, const std::string& to, std::size_t n);

struct CommandResult {
  int status = -1;
  std::string output;  // stdout and stderr
};
// Runs a shell command line; arguments must be quoted with Quote.
CommandResult Run(const std::string& commandLine);
std::string Quote(const std::string& argument);

struct Bookmark {
  std::string title;
  int page = 0;  // from 1
  friend bool operator==(const Bookmark&, const Bookmark&) = default;
};
// The top-level outline items of a PDF file, as qpdf reads them.
std::vector<Bookmark> ReadBookmarks(const std::string& pdf);
// Pages of a PDF file as pdfinfo counts them; -1 when it cannot.
int PdfInfoPages(const std::string& pdf);
// "qpdf --check" passes without errors or warnings.
bool QpdfCheckClean(const std::string& pdf, std::string* report = nullptr);

}  // namespace mediatest
