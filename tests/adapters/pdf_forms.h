#pragma once
// PDF files in the forms sites serve them, made in process: a small
// hand-written document, qpdf's rewrites of it (compressed streams, object
// and cross-reference streams, linearized, indirect lengths, encrypted with
// an owner password, other versions) and incremental updates appended to it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class QPDF;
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

// The document read by qpdf, changed by edit and written with every
// stream's data as it stands (a deflate bomb stays a few KB).
std::string Edited(const std::string& pdf, const std::function<void(QPDF&)>& edit);

// The document with a picture on its first page: data under the stream
// dictionary dict (its /Length left out).
std::string WithPicture(const std::string& pdf, const std::string& data, const std::string& dict);

// zlib data that inflates to `mebibytes` MiB of zeros, made without writing
// them: one deflate block of a MiB, repeated.
std::string ZeroBomb(uint64_t mebibytes);

// A one-page document whose catalog, page tree and page lie in an object
// stream, written by hand with a cross-reference stream; after its objects
// the object stream holds `mebibytes` MiB of zeros (blanks to a reader)
// that deflate to a KB a MiB.
std::string ObjectStreamBomb(uint64_t mebibytes);

// A document of `pages` pages whose contents name streams of zeros that
// deflate to a KB a MiB: each page names `names` times one stream of
// `mebibytes` MiB, the same stream on every page or one of its own.
std::string ZeroPages(int pages, int names, uint64_t mebibytes, bool shared);

// A one-page document showing a 40 x 30 RGB picture whose data is jpeg
// under filter.
std::string JpegPicture(const std::string& jpeg, const std::string& filter = "/DCTDecode");

// A baseline JPEG of one grey, made a row at a time (a picture of
// 16000 x 16000 pixels is about 1 MB and never in memory).
std::string GreyJpeg(int width, int height);

// The JPEG with a progressive header of the given size over its own data,
// as a huge picture in a small file claims.
std::string ProgressiveHeader(const std::string& jpeg, int width, int height);

// A hand-written document after edits that moved its objects: its
// cross-reference table and startxref written anew for where they stand.
std::string WithXrefRebuilt(const std::string& pdf);

// Where the n-th (0-based) occurrence of what is in pdf, npos when absent.
std::size_t Find(const std::string& pdf, const std::string& what, int n = 0);

// The hand-written document with its cross-reference entries ended by a
// line feed alone (19 bytes each, one short of the standard's 20).
std::string BareLineFeedEntries(const std::string& pdf);

// The hand-written document signed (a signature field whose /ByteRange
// covers the whole file but its /Contents), its cross-reference entries
// ended by a line feed alone, as some signing tools write them.
std::string SignedWithBareLineFeeds();

}  // namespace pdftest
