#pragma once
// PDF files merged page by page into one new document, through qpdf: a
// file's objects are read as its pages reach them, and its stream data is
// copied from the file itself while the merge is written, straight into the
// output file. A merge so holds no large file whole (small ones are read
// whole, up to 16 MiB for a merge), and no output (the toolkit's documents
// hold every file read, its copy and the output in memory). Pages are
// numbered from 1; geometry is in points from the lower left corner of a
// page's media box, as in the toolkit.
//
// Every failure raises a com::ComError naming the file: kErrPdfData for a
// file that cannot be read (also one the save finds gone or changed since
// it was appended), kErrPdfWrite for an output that could not be
// written (a com::WriteError with the system's cause), 7 ("Out of memory")
// when memory ran out, wherever qpdf met it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pdf/geometry.h"

namespace pdf {

class PdfMerge {
 public:
  PdfMerge();
  ~PdfMerge();
  PdfMerge(const PdfMerge&) = delete;
  PdfMerge& operator=(const PdfMerge&) = delete;

  // Appends copies of all pages of the PDF file at path, or of its first
  // page only; returns how many it added. Inherited page attributes are
  // made explicit; a link to a named destination of the file gets the
  // destination itself; links to pages not copied become null; the form
  // fields on the pages copied join the merge's form (renamed where a
  // name is taken); the file's bookmarks that lead to pages copied are
  // kept for the bookmark of the merge on its first page (AddBookmark),
  // else the save puts them at the top. The file is read again by the
  // save, so it must stay as it is until then.
  int AppendFile(const std::string& path, bool firstPageOnly);
  // The same for a PDF made in memory (kept until the merge is saved);
  // name names it in a reason.
  int AppendBytes(std::vector<uint8_t> bytes, const std::string& name);

  int PageCount() const;
  // Raises 9 for a page that does not exist.
  Box MediaBox(int page) const;
  // A top-level bookmark after the others, showing the page from the
  // given height; raises 9 for a page that does not exist. The first one
  // on the first page of a file appended holds that file's own bookmarks,
  // closed.
  void AddBookmark(const std::string& title, int page, double top);

  // Writes the merge to path all-or-nothing: a failed save leaves no file
  // there and an earlier one as it was.
  void Save(const std::string& path);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace pdf
