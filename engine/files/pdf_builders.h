#pragma once
// PDF documents built from page images, page PDFs or text. Each builder
// works on its own documents of the thread's toolkit and removes them before
// it returns; the output is written all-or-nothing, so a failed build leaves
// no file (and an older file at that path stays as it was). Where the
// output could not be written, writeCause (when given) takes the system's
// cause (an errno), so the caller can name a full disk; else it is 0.

#include <cstdint>
#include <string>

#include "platform/com/dictionary.h"
#include "platform/pdf/toolkit.h"

namespace brivo {

// One A4 page with the picture drawn over it. False after a logged error.
bool ConvertImageToPDF(pdf::PdfToolkit& pdf, const std::string& strImage, const std::string& strPdf,
                       int32_t* writeCause = nullptr);

// A document of the files of dicFiles (path -> bookmark title) in their
// order: a ".pdf" file (any letter case) is appended whole, or only its
// first page with bFirstPageOnly; any other file becomes one A4 page with
// the picture drawn over it. Bookmarks: without dicMarks one per file at the
// first page it added; with dicMarks (title -> page number) one per entry
// whose page exists. The PDF files are merged as they lie on disk (never
// read whole into memory); a merge that runs out of memory gives ENOMEM as
// writeCause. Where a file to merge could not be read (gone or changed
// since it was listed), unread (when given) takes the error's text, which
// names that file; else it is empty. False, and no output, after a logged
// error; False at once for a null dicFiles.
bool MergeFilestoPDF(pdf::PdfToolkit& pdf, const com::Dictionary* dicFiles, const std::string& strPdf,
                     bool bFirstPageOnly, const com::Dictionary* dicMarks, int32_t* writeCause = nullptr,
                     std::string* unread = nullptr);

// Lays the text (an HTML fragment) out over as many A4 pages as it needs,
// with a margin of 10 points, a bookmark strTitle_k on page k. An empty text
// gives a document of one empty page and no bookmark. False after a logged
// error.
bool AddHtmlTexttoPDF(pdf::PdfToolkit& pdf, const std::string& strText, const std::string& strTitle,
                      const std::string& strPdf);

}  // namespace brivo
