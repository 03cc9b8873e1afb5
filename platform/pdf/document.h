#pragma once
// One PDF document of the toolkit: a PoDoFo document with the operations
// the toolkit offers, pages counted from 0. Errors of the library come out
// as PoDoFo::PdfError; the toolkit turns them into ComErrors.

#include <podofo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image/bitmap.h"
#include "platform/pdf/geometry.h"
#include "platform/pdf/page_image.h"
#include "platform/pdf/text_fonts.h"

namespace pdf::detail {

class Document {
 public:
  Document();  // no pages
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Reads a PDF file whole into memory, so later writes to that path do not
  // disturb the loaded document. Raises kErrPdfData for an unreadable file.
  static std::unique_ptr<Document> Load(const std::string& path);
  // The same from bytes already read; path names the file in a reason.
  static std::unique_ptr<Document> Load(const std::string& path, std::span<const uint8_t> bytes);

  int PageCount() const;
  Box MediaBox(int index) const;
  Box CropBox(int index) const;

  int AddPage(const Box& size);  // returns the new page's index
  void SetMediaBox(int index, const Box& box);
  void SetCropBox(int index, const Box& box);
  void DeletePages(int first, int count);
  void ImportPages(const Document& src, int first, int count);
  void AddBookmark(const std::string& title, int index, double top);
  void DrawImage(int index, const PageImage& image, const Box& area);
  std::string DrawTextBox(int index, const Box& area, std::string_view html);
  // Hands poppler the document as it would be saved; font subsets are
  // embedded by that, so text belongs on the pages before a render.
  img::Bitmap Render(int index, double dpi);
  // Writes all-or-nothing: a failed save leaves no file at path.
  void Save(const std::string& path);
  // The document as Save writes it.
  std::vector<uint8_t> Bytes();

 private:
  PoDoFo::PdfPage& Page(int index) const;
  // Writes the document in memory and hands use its bytes.
  void Write(const std::function<void(std::span<const uint8_t>)>& use);

  PoDoFo::PdfMemDocument pdf_;
  std::unique_ptr<TextFonts> fonts_;  // created with the first text
};

}  // namespace pdf::detail
