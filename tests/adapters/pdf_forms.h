#pragma once
// PDF files in the forms sites serve them, made in process: a small
// hand-written document, qpdf's rewrites of it (compressed streams, object
// and cross-reference streams, linearized, indirect lengths, encrypted with
// an owner password, other versions) and incremental updates appended to it.

#include <cstddef>
#include <functional>
#include <string>

class QPDFWriter;

namespace pdftest {

// A document of `pages` pages with plain content streams and direct
// lengths, its cross-reference a table. With a title, an /Info dictionary
// holds it as a literal string, written as it is (line breaks too).
std::string HandWritten(int pages, const std::string& title = "");

// The document read by qpdf and written again as configure sets the writer.
std::string Rewritten(const std::string& pdf, const std::function<void(QPDFWriter&)>& configure);

// The document with an incremental update appended that adds one page; its
// length in update_size.
std::string WithPageAdded(const std::string& pdf, std::size_t* update_size = nullptr);

// The document with a 1-bit scanned picture on its first page, its data
// under `filter` (as offices send pages: /CCITTFaxDecode, /JBIG2Decode).
std::string WithScannedPicture(const std::string& pdf, const std::string& filter);

// Where the n-th (0-based) occurrence of what is in pdf, npos when absent.
std::size_t Find(const std::string& pdf, const std::string& what, int n = 0);

}  // namespace pdftest
