#pragma once
// The PDF toolkit the download engine works with: a set of documents known
// by number, one of them selected, each with a current page. Operations act
// on the selected document and, where they say so, on its current page.
//
// Geometry is in points (1/72 inch) with the origin at the lower left corner
// of the page's media box, so a "top" value is measured upwards from the
// bottom edge and a box given by left, top, width and height reaches from
// top - height up to top. Pages are numbered from 1.
//
// Every failure raises a com::ComError (numbers in pdf_error.h), except
// RenderPageToFile, which answers 0. One toolkit belongs to one thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pdf {

namespace detail {
class Document;
struct PageImage;
}  // namespace detail

class PdfToolkit {
 public:
  PdfToolkit();
  ~PdfToolkit();
  PdfToolkit(const PdfToolkit&) = delete;
  PdfToolkit& operator=(const PdfToolkit&) = delete;

  // --- documents ---
  // A new document with one empty A4 page; it becomes the selected one.
  int NewDocument();
  // Loads a PDF file as a new document, selected, page 1 current. A file
  // PoDoFo refuses is loaded from the plain copy, when one is made.
  int LoadFromFile(const std::string& path);
  // For a PDF file PoDoFo refuses for its form alone: the bytes of a copy
  // in a form it takes (qpdf's plain rewrite, made where reading the file
  // is bounded), empty when there is none. The file itself stays as it is.
  using PlainCopy = std::function<std::vector<uint8_t>(const std::string& path)>;
  void SetPlainCopy(PlainCopy plainCopy) { plainCopy_ = std::move(plainCopy); }
  // The selected document's number, 0 when none is selected.
  int SelectedDocument() const;
  // Raises 5 (invalid argument) for a number that names no document.
  void SelectDocument(int documentId);
  // Discards a document; an unknown number is ignored. Removing the
  // selected document leaves none selected.
  void RemoveDocument(int documentId);
  // A new document holding copies of pages [startPage, startPage +
  // pageCount) of the selected one; it becomes the selected document.
  int CopyPagesToNewDocument(int startPage, int pageCount);
  // Appends copies of all pages of another document to the selected one.
  void AppendDocument(int documentId);
  // Writes the selected document to path; on failure no file is left there.
  void SaveToFile(const std::string& path);
  // The selected document as SaveToFile writes it.
  std::vector<uint8_t> SaveToBytes();

  // --- pages of the selected document ---
  int PageCount() const;
  // Adds an A4 page at the end and makes it current; returns its number.
  int AddPage();
  void DeletePages(int startPage, int pageCount);
  // Sets the current page's size to a paper format ("A4", "Letter", ...).
  void SetPageSize(std::string_view paperName);
  double PageWidth() const;   // of the current page
  double PageHeight() const;  // of the current page
  // Restricts what the current page shows to the box (its crop box).
  void SetCropBox(double left, double top, double width, double height);

  // --- content ---
  // Reads a picture (JPEG, PNG, TIFF, GIF, by content) for DrawImage.
  void LoadImageFile(const std::string& path);
  // Draws the loaded picture on the current page, scaled to fit the box
  // with its aspect ratio kept, centred in it.
  void DrawImage(double left, double top, double width, double height);
  // Lays an HTML fragment's text into the box on the current page, with
  // line wrapping and fonts that cover Latin, Chinese and Japanese text;
  // returns what did not fit as HTML ("" when everything fitted).
  std::string DrawTextBox(double left, double top, double width, double height, std::string_view html);
  // A top-level bookmark to a page, showing it from the given height.
  void AddBookmark(const std::string& title, int page, double top);

  // Renders the visible part of a page at dpi dots per inch into a JPEG
  // file; 1 on success, 0 on any failure (no file is left then).
  int RenderPageToFile(double dpi, int page, const std::string& path);

 private:
  struct Entry;
  Entry& Selected(const char* source) const;
  int Add(std::unique_ptr<detail::Document> doc, int currentPage);

  std::map<int, std::unique_ptr<Entry>> documents_;
  int selected_ = 0;
  int nextId_ = 1;
  std::unique_ptr<detail::PageImage> image_;
  PlainCopy plainCopy_;
};

}  // namespace pdf
