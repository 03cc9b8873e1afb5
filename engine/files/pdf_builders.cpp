#include "engine/files/pdf_builders.h"

#include <cerrno>
#include <new>
#include <vector>

#include "common/file_system.h"
#include "engine/files/engine_log.h"
#include "engine/runtime/case_cause.h"
#include "platform/apartment/errors.h"
#include "platform/com/error.h"
#include "platform/com/write_error.h"
#include "platform/pdf/pdf_error.h"
#include "platform/pdf/pdf_merge.h"
#include "platform/text/utf16.h"

namespace brivo {
namespace {

// Removes the toolkit documents a builder made, whatever way it leaves.
class DocumentsGuard {
 public:
  explicit DocumentsGuard(pdf::PdfToolkit& pdf) : pdf_(pdf) {}
  ~DocumentsGuard() {
    for (int id : ids_) pdf_.RemoveDocument(id);
  }
  DocumentsGuard(const DocumentsGuard&) = delete;
  DocumentsGuard& operator=(const DocumentsGuard&) = delete;

  int Keep(int id) {
    ids_.push_back(id);
    return id;
  }

 private:
  pdf::PdfToolkit& pdf_;
  std::vector<int> ids_;
};

// Draws the picture file over the whole current page, made A4 first.
void DrawImagePage(pdf::PdfToolkit& pdf, const std::string& image) {
  pdf.SetPageSize("A4");
  pdf.LoadImageFile(image);
  const double h = pdf.PageHeight();
  const double w = pdf.PageWidth();
  pdf.DrawImage(0, h, w, h);
}

// A new document's one empty A4 page, or that page with the picture drawn
// over it, as the toolkit writes it.
std::vector<uint8_t> ToolkitPage(pdf::PdfToolkit& pdf, const std::string* picture) {
  DocumentsGuard docs(pdf);
  docs.Keep(pdf.NewDocument());
  if (picture != nullptr) DrawImagePage(pdf, *picture);
  return pdf.SaveToBytes();
}

bool IsPdfFile(const std::string& path) {
  std::string suffix;
  korm::clsFileSystem().GetNamePart(path, nullptr, &suffix);
  return text::EqualsIgnoreCase(suffix, ".pdf");
}

}  // namespace

bool ConvertImageToPDF(pdf::PdfToolkit& pdf, const std::string& strImage, const std::string& strPdf,
                       int32_t* writeCause) {
  if (writeCause) *writeCause = 0;
  try {
    DocumentsGuard docs(pdf);
    docs.Keep(pdf.NewDocument());
    DrawImagePage(pdf, strImage);
    pdf.SaveToFile(strPdf);
    return true;
  } catch (const com::ComError& e) {
    if (writeCause) *writeCause = com::WriteCause(e);
    LogEngineError(e, "ConvertImageToPDF");
    return false;
  }
}

bool MergeFilestoPDF(pdf::PdfToolkit& pdf, const com::Dictionary* dicFiles, const std::string& strPdf,
                     bool bFirstPageOnly, const com::Dictionary* dicMarks, int32_t* writeCause,
                     std::string* unread) {
  if (writeCause) *writeCause = 0;
  if (unread) unread->clear();
  if (dicFiles == nullptr) return false;
  std::string reading;  // the file being read, while it is
  try {
    pdf::PdfMerge merge;
    // Bookmarks show their page from the height of the page a toolkit
    // document built page by page would have current: the last picture
    // page, else the first page.
    int current = 1;
    for (const auto& entry : *dicFiles) {
      const std::string file = entry.key.ToString();
      int added = 1;
      reading = file;
      if (IsPdfFile(file)) {
        added = merge.AppendFile(file, bFirstPageOnly);
      } else {
        merge.AppendBytes(ToolkitPage(pdf, &file), file);
        current = merge.PageCount();
      }
      reading.clear();
      if (dicMarks == nullptr) {
        merge.AddBookmark(entry.item.ToString(), merge.PageCount() - added + 1, merge.MediaBox(current).height);
      }
    }
    // A merge of nothing is the empty page a new document starts with.
    if (dicFiles->Count() == 0) merge.AppendBytes(ToolkitPage(pdf, nullptr), "a new document");
    if (dicMarks != nullptr) {
      for (const auto& mark : *dicMarks) {
        const int page = mark.item.ToInt32();
        if (page >= 1 && page <= merge.PageCount()) {
          merge.AddBookmark(mark.key.ToString(), page, merge.MediaBox(current).height);
        }
      }
    }
    merge.Save(strPdf);
    return true;
  } catch (const com::ComError& e) {
    // A file that could not be made for want of memory is said as such.
    if (writeCause) *writeCause = runtime::IsOutOfMemory(e) ? ENOMEM : com::WriteCause(e);
    // The save reads the files again: one it could not read is named as that.
    if (unread && !runtime::IsOutOfMemory(e) && (!reading.empty() || e.Number() == pdf::kErrPdfData)) {
      *unread = e.Description();
    }
    LogEngineError(e, "MergeFilestoPDF");
    return false;
  } catch (const std::bad_alloc&) {
    if (writeCause) *writeCause = ENOMEM;
    try {
      LogEngineError(apt::ToComError(std::current_exception()), "MergeFilestoPDF");
    } catch (...) {
      // No memory left to log it; the cause goes back all the same.
    }
    return false;
  }
}

bool AddHtmlTexttoPDF(pdf::PdfToolkit& pdf, const std::string& strText, const std::string& strTitle,
                      const std::string& strPdf) {
  try {
    DocumentsGuard docs(pdf);
    docs.Keep(pdf.NewDocument());
    std::string rest = strText;
    int k = 0;
    while (!rest.empty()) {
      pdf.AddPage();
      pdf.SetPageSize("A4");
      const double h = pdf.PageHeight();
      const double w = pdf.PageWidth();
      std::string left = pdf.DrawTextBox(10, h - 10, w - 20, h - 20, rest);
      if (k == 0) pdf.DeletePages(1, 1);  // the page a new document starts with
      ++k;
      pdf.AddBookmark(strTitle + "_" + std::to_string(k), pdf.PageCount(), h);
      // The text box always takes at least one line; a rest that did not
      // shrink could only repeat itself.
      if (left == rest) break;
      rest = std::move(left);
    }
    pdf.SaveToFile(strPdf);
    return true;
  } catch (const com::ComError& e) {
    LogEngineError(e, "AddHtmlTexttoPDF");
    return false;
  }
}

}  // namespace brivo
