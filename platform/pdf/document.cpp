/*
 * Wraps one in-memory PoDoFo document, pdf_, behind operations that take page indexes and boxes.
 * Methods that touch a single page reach it through Page(), which checks the index. Save and Bytes
 * both go through Write, so they serialise the document the same way; loading, importing, drawing
 * and rendering are handed to helpers that work on pdf_.
 */
#include "platform/pdf/document.h"

#include "platform/image/file_bytes.h"
#include "platform/pdf/page_import.h"
#include "platform/pdf/pdf_load.h"
#include "platform/pdf/pdf_error.h"
#include "platform/pdf/podofo_guard.h"
#include "platform/pdf/render.h"
#include "platform/pdf/text_box.h"

namespace pdf::detail {

namespace {

using namespace PoDoFo;

Box ToBox(const PdfRect& r) { return {r.GetLeft(), r.GetBottom(), r.GetWidth(), r.GetHeight()}; }

// PoDoFo stores a page box as an array object, so the rectangle is converted to a variant before
// it can go into a page dictionary.
PdfVariant ToVariant(const Box& box) {
  PdfVariant v;
  PdfRect(box.left, box.bottom, box.width, box.height).ToVariant(v);
  return v;
}

}  // namespace

// Both Load functions construct a Document first, so the libraries are initialised before any file
// is parsed.
Document::Document() { InitLibraries(); }

// fonts_ is declared after pdf_ and is therefore destroyed first, while the document it was
// created on still exists.
Document::~Document() = default;

std::unique_ptr<Document> Document::Load(const std::string& path) {
  auto doc = std::make_unique<Document>();
  LoadWhole(doc->pdf_, path);
  return doc;
}

std::unique_ptr<Document> Document::Load(const std::string& path, std::span<const uint8_t> bytes) {
  auto doc = std::make_unique<Document>();
  LoadWhole(doc->pdf_, path, bytes);
  return doc;
}

int Document::PageCount() const { return pdf_.GetPageCount(); }

PdfPage& Document::Page(int index) const {
  // The range is tested before GetPage is called; a bad index and a null page end in the same
  // PageNotFound error.
  PdfPage* page = index >= 0 && index < pdf_.GetPageCount() ? pdf_.GetPage(index) : nullptr;
  if (page == nullptr) PODOFO_RAISE_ERROR(ePdfError_PageNotFound);
  return *page;
}

Box Document::MediaBox(int index) const { return ToBox(Page(index).GetMediaBox()); }

Box Document::CropBox(int index) const { return ToBox(Page(index).GetCropBox()); }

int Document::AddPage(const Box& size) {
  pdf_.CreatePage(PdfRect(size.left, size.bottom, size.width, size.height));
  // The new page is the last one, so its index is the count less one.
  return pdf_.GetPageCount() - 1;
}

void Document::SetMediaBox(int index, const Box& box) {
  // AddKey replaces an entry already there, so setting the box again leaves one /MediaBox on the
  // page.
  Page(index).GetObject()->GetDictionary().AddKey(PdfName("MediaBox"), ToVariant(box));
}

void Document::SetCropBox(int index, const Box& box) {
  Page(index).GetObject()->GetDictionary().AddKey(PdfName("CropBox"), ToVariant(box));
}

void Document::DeletePages(int first, int count) { pdf_.DeletePages(first, count); }

void Document::ImportPages(const Document& src, int first, int count) {
  detail::ImportPages(pdf_, src.pdf_, first, count);
}

void Document::AddBookmark(const std::string& title, int index, double top) {
  // The destination is the left edge at height top; a zoom of 0 keeps the zoom the reader has.
  const PdfDestination dest(&Page(index), 0.0, top, 0.0);
  const PdfString text(reinterpret_cast<const pdf_utf8*>(title.c_str()));
  PdfOutlines* outlines = pdf_.GetOutlines(ePdfCreateObject);
  // The first bookmark becomes the child of the outline root and each later one the sibling after
  // the last, so the list stays flat and in the order of the calls.
  if (PdfOutlineItem* last = outlines->Last()) {
    last->CreateNext(text, dest);
  } else {
    outlines->CreateChild(text, dest);
  }
}

void Document::DrawImage(int index, const PageImage& image, const Box& area) {
  DrawPageImage(pdf_, Page(index), image, area);
}

std::string Document::DrawTextBox(int index, const Box& area, std::string_view html) {
  PdfPage& page = Page(index);
  if (!fonts_) fonts_ = std::make_unique<TextFonts>(pdf_, kTextSize);
  return detail::DrawTextBox(page, *fonts_, area, html);
}

img::Bitmap Document::Render(int index, double dpi) {
  // Called for its index check alone: a bad index raises here, before the document is handed on
  // for rendering.
  Page(index);
  return RenderPage(pdf_, index, dpi);
}

void Document::Write(const std::function<void(std::span<const uint8_t>)>& use) {
  PdfRefCountedBuffer buffer;
  PdfOutputDevice device(&buffer);
  pdf_.Write(&device);
  // The span points into buffer, which dies when this function returns, so use must copy whatever
  // it wants to keep, as Bytes does.
  use({reinterpret_cast<const uint8_t*>(buffer.GetBuffer()), device.GetLength()});
}

void Document::Save(const std::string& path) {
  // Built in memory first: the library's own file writes would not tell a
  // disk that filled up at their last flush.
  Write([&](std::span<const uint8_t> bytes) { img::WriteFileAtomically(path, bytes, "PdfToolkit.SaveToFile"); });
}

std::vector<uint8_t> Document::Bytes() {
  std::vector<uint8_t> out;
  Write([&](std::span<const uint8_t> bytes) { out.assign(bytes.begin(), bytes.end()); });
  return out;
}

}  // namespace pdf::detail
