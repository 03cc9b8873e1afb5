#include "platform/pdf/toolkit.h"

#include <algorithm>

#include "platform/com/write_error.h"
#include "platform/image/jpeg_encode.h"
#include "platform/pdf/document.h"
#include "platform/pdf/page_image.h"
#include "platform/pdf/pdf_error.h"
#include "platform/pdf/podofo_guard.h"

namespace pdf {

using detail::Document;
using detail::Guard;

namespace {

constexpr std::string_view kDefaultPaper = "A4";
// The quality of every other JPEG picture the system writes.
constexpr int kRenderJpegQuality = 80;
constexpr double kMaxRenderDpi = 2400;

std::string Source(const char* member) { return std::string("PdfToolkit.") + member; }

Box DefaultPaper() { return *PaperSize(kDefaultPaper); }

// A box given by its top edge, relative to the media box's origin.
Box FromTop(const Box& media, double left, double top, double width, double height) {
  return {media.left + left, media.bottom + top - height, width, height};
}

void CheckPageRange(const char* member, const Document& doc, int startPage, int pageCount) {
  const int count = doc.PageCount();
  if (startPage < 1 || pageCount < 0 || startPage > count || pageCount > count - startPage + 1) {
    com::Raise(com::kErrSubscriptOutOfRange, Source(member),
               "Pages " + std::to_string(startPage) + " to " + std::to_string(startPage + pageCount - 1) +
                   " do not exist (the document has " + std::to_string(count) + " pages)");
  }
}

}  // namespace

struct PdfToolkit::Entry {
  std::unique_ptr<Document> doc;
  int current = 0;  // 0-based index of the current page

  void CheckCurrent(const char* member) const {
    if (current < 0 || current >= doc->PageCount()) {
      com::Raise(com::kErrSubscriptOutOfRange, Source(member), "The document has no current page");
    }
  }
};

PdfToolkit::PdfToolkit() = default;
PdfToolkit::~PdfToolkit() = default;

PdfToolkit::Entry& PdfToolkit::Selected(const char* member) const {
  const auto it = documents_.find(selected_);
  if (it == documents_.end()) com::Raise(kErrPdfNoDocument, Source(member), "No PDF document is selected");
  return *it->second;
}

int PdfToolkit::Add(std::unique_ptr<Document> doc, int currentPage) {
  const int id = nextId_++;
  auto entry = std::make_unique<Entry>();
  entry->doc = std::move(doc);
  entry->current = currentPage;
  documents_.emplace(id, std::move(entry));
  selected_ = id;
  return id;
}

int PdfToolkit::NewDocument() {
  return Guard(Source("NewDocument"), kErrPdfOperation, "Cannot create a document", [&] {
    auto doc = std::make_unique<Document>();
    doc->AddPage(DefaultPaper());
    return Add(std::move(doc), 0);
  });
}

int PdfToolkit::LoadFromFile(const std::string& path) {
  std::unique_ptr<Document> doc;
  try {
    doc = Document::Load(path);
  } catch (const com::ComError& e) {
    if (e.Number() != kErrPdfData || !plainCopy_) throw;
    const std::vector<uint8_t> copy = plainCopy_(path);
    if (copy.empty()) throw;
    doc = Document::Load(path, copy);
  }
  return Add(std::move(doc), 0);
}

int PdfToolkit::SelectedDocument() const { return documents_.count(selected_) != 0 ? selected_ : 0; }

void PdfToolkit::SelectDocument(int documentId) {
  if (documents_.count(documentId) == 0) {
    com::Raise(com::kErrInvalidArgument, Source("SelectDocument"), "No PDF document " + std::to_string(documentId));
  }
  selected_ = documentId;
}

void PdfToolkit::RemoveDocument(int documentId) {
  documents_.erase(documentId);
  if (selected_ == documentId) selected_ = 0;
}

int PdfToolkit::CopyPagesToNewDocument(int startPage, int pageCount) {
  Entry& source = Selected("CopyPagesToNewDocument");
  CheckPageRange("CopyPagesToNewDocument", *source.doc, startPage, pageCount);
  return Guard(Source("CopyPagesToNewDocument"), kErrPdfOperation, "Cannot copy the pages", [&] {
    auto doc = std::make_unique<Document>();
    doc->ImportPages(*source.doc, startPage - 1, pageCount);
    return Add(std::move(doc), 0);
  });
}

void PdfToolkit::AppendDocument(int documentId) {
  Entry& target = Selected("AppendDocument");
  const auto it = documents_.find(documentId);
  if (it == documents_.end() || it->second.get() == &target) {
    com::Raise(com::kErrInvalidArgument, Source("AppendDocument"),
               "Cannot append PDF document " + std::to_string(documentId) + " to the selected one");
  }
  const Document& source = *it->second->doc;
  Guard(Source("AppendDocument"), kErrPdfOperation, "Cannot append the document",
        [&] { target.doc->ImportPages(source, 0, source.PageCount()); });
}

void PdfToolkit::SaveToFile(const std::string& path) {
  Entry& entry = Selected("SaveToFile");
  try {
    Guard(Source("SaveToFile"), kErrPdfWrite, "Cannot save the PDF file " + path, [&] { entry.doc->Save(path); });
  } catch (const com::ComError& e) {
    if (e.Number() == kErrPdfWrite) throw;
    // The system's cause goes with it: a full disk is not a damaged document.
    if (const int32_t cause = com::WriteCause(e))
      throw com::WriteError(kErrPdfWrite, Source("SaveToFile"), e.Description(), cause);
    com::Raise(kErrPdfWrite, Source("SaveToFile"), e.Description());
  }
}

std::vector<uint8_t> PdfToolkit::SaveToBytes() {
  Entry& entry = Selected("SaveToBytes");
  return Guard(Source("SaveToBytes"), kErrPdfWrite, "Cannot write the PDF document",
               [&] { return entry.doc->Bytes(); });
}

int PdfToolkit::PageCount() const { return Selected("PageCount").doc->PageCount(); }

int PdfToolkit::AddPage() {
  Entry& entry = Selected("AddPage");
  return Guard(Source("AddPage"), kErrPdfOperation, "Cannot add a page", [&] {
    entry.current = entry.doc->AddPage(DefaultPaper());
    return entry.current + 1;
  });
}

void PdfToolkit::DeletePages(int startPage, int pageCount) {
  Entry& entry = Selected("DeletePages");
  CheckPageRange("DeletePages", *entry.doc, startPage, pageCount);
  Guard(Source("DeletePages"), kErrPdfOperation, "Cannot delete the pages",
        [&] { entry.doc->DeletePages(startPage - 1, pageCount); });
  // The current page keeps its place among the pages that remain.
  const int first = startPage - 1;
  if (entry.current >= first + pageCount) {
    entry.current -= pageCount;
  } else if (entry.current >= first) {
    entry.current = std::max(0, std::min(first, entry.doc->PageCount() - 1));
  }
}

void PdfToolkit::SetPageSize(std::string_view paperName) {
  Entry& entry = Selected("SetPageSize");
  entry.CheckCurrent("SetPageSize");
  const std::optional<Box> size = PaperSize(paperName);
  if (!size) {
    com::Raise(com::kErrInvalidArgument, Source("SetPageSize"), "Unknown paper size '" + std::string(paperName) + "'");
  }
  Guard(Source("SetPageSize"), kErrPdfOperation, "Cannot set the page size",
        [&] { entry.doc->SetMediaBox(entry.current, *size); });
}

double PdfToolkit::PageWidth() const {
  Entry& entry = Selected("PageWidth");
  entry.CheckCurrent("PageWidth");
  return Guard(Source("PageWidth"), kErrPdfOperation, "Cannot read the page size",
               [&] { return entry.doc->MediaBox(entry.current).width; });
}

double PdfToolkit::PageHeight() const {
  Entry& entry = Selected("PageHeight");
  entry.CheckCurrent("PageHeight");
  return Guard(Source("PageHeight"), kErrPdfOperation, "Cannot read the page size",
               [&] { return entry.doc->MediaBox(entry.current).height; });
}

void PdfToolkit::SetCropBox(double left, double top, double width, double height) {
  Entry& entry = Selected("SetCropBox");
  entry.CheckCurrent("SetCropBox");
  if (!(width > 0) || !(height > 0)) {
    com::Raise(com::kErrInvalidArgument, Source("SetCropBox"), "The crop box must have a width and a height");
  }
  Guard(Source("SetCropBox"), kErrPdfOperation, "Cannot set the crop box", [&] {
    const Box media = entry.doc->MediaBox(entry.current);
    entry.doc->SetCropBox(entry.current, FromTop(media, left, top, width, height));
  });
}

void PdfToolkit::LoadImageFile(const std::string& path) {
  image_ = std::make_unique<detail::PageImage>(detail::LoadPageImage(path));
}

void PdfToolkit::DrawImage(double left, double top, double width, double height) {
  Entry& entry = Selected("DrawImage");
  entry.CheckCurrent("DrawImage");
  if (!image_) com::Raise(com::kErrInvalidArgument, Source("DrawImage"), "No picture is loaded");
  if (!(width > 0) || !(height > 0)) {
    com::Raise(com::kErrInvalidArgument, Source("DrawImage"), "The picture's box must have a width and a height");
  }
  Guard(Source("DrawImage"), kErrPdfOperation, "Cannot draw the picture", [&] {
    const Box media = entry.doc->MediaBox(entry.current);
    entry.doc->DrawImage(entry.current, *image_, FromTop(media, left, top, width, height));
  });
}

std::string PdfToolkit::DrawTextBox(double left, double top, double width, double height, std::string_view html) {
  Entry& entry = Selected("DrawTextBox");
  entry.CheckCurrent("DrawTextBox");
  if (!(width > 0)) com::Raise(com::kErrInvalidArgument, Source("DrawTextBox"), "The text box must have a width");
  return Guard(Source("DrawTextBox"), kErrPdfOperation, "Cannot draw the text", [&] {
    const Box media = entry.doc->MediaBox(entry.current);
    return entry.doc->DrawTextBox(entry.current, FromTop(media, left, top, width, height), html);
  });
}

void PdfToolkit::AddBookmark(const std::string& title, int page, double top) {
  Entry& entry = Selected("AddBookmark");
  CheckPageRange("AddBookmark", *entry.doc, page, 1);
  Guard(Source("AddBookmark"), kErrPdfOperation, "Cannot add the bookmark '" + title + "'", [&] {
    const Box media = entry.doc->MediaBox(page - 1);
    entry.doc->AddBookmark(title, page - 1, media.bottom + top);
  });
}

int PdfToolkit::RenderPageToFile(double dpi, int page, const std::string& path) {
  try {
    Entry& entry = Selected("RenderPageToFile");
    CheckPageRange("RenderPageToFile", *entry.doc, page, 1);
    if (!(dpi > 0 && dpi <= kMaxRenderDpi)) return 0;
    const img::Bitmap picture = Guard(Source("RenderPageToFile"), kErrPdfOperation, "Cannot render the page",
                                      [&] { return entry.doc->Render(page - 1, dpi); });
    img::SaveJpegFile(picture, path, kRenderJpegQuality);
    return 1;
  } catch (const com::ComError&) {
    return 0;
  }
}

}  // namespace pdf
