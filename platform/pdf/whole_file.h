#pragma once
// Whether a downloaded PDF is whole: read through qpdf with its recovery
// off, every object of the cross-reference table (the last revision's, and
// the earlier ones it leads to) read and every stream decoded once, each
// cross-reference stream read too whether a table lists it or not, every
// page's contents streams. A file that reads only by reconstruction (a
// cross-reference that does not hold, a stream length that does not hold,
// an object cut short) is not whole; nor is one whose bytes after the end
// marker of the revision read hold anything a reader may follow (an update
// cut short, where a reader would quietly open the revision before it, or
// a "startxref" sending it to a revision hidden in the one checked). The
// revision read is the one of the last "startxref" before the last marker;
// a marker in a later update's string or stream ends nothing. A writer's
// slip that moves nothing (a line end after "stream", a trailer /Size that is off, a
// key given twice) is no damage.
//
// What one file may cost is bounded: its pages; its page tree, walked
// before qpdf walks it (no more levels and nodes than a tree of the page
// bound's pages needs, no node twice); what each stream, every filter of
// it, and all of them decode to (an allowance for each of the document's
// own pages, and for each of the file's own bytes, whichever is less)
// (an object stream, which qpdf holds whole
// in memory, far less than another; a cross-reference stream and each
// object stream also before qpdf reads the file); a predictor's rows
// before qpdf makes them; a JPEG's pixels and a fax picture's by the
// picture layer's bound, the fax picture decoded as a TIFF's fax page is,
// JPEG 2000 and JBIG2 pictures by OpenJPEG and jbig2dec; an inline picture
// of any content stream a reader draws checked as the same picture stream
// is.
// Flate data whose checksum does not hold is damage. Nothing decoded is
// kept but a picture's data for its check, and nothing reaches the standard
// streams.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace pdf {

struct WholeFileBounds {
  int64_t pages;            // more pages: damaged
  uint64_t objectBytes;     // the object and cross-reference streams, read before the pages are known
  uint64_t decodedPerPage;  // what each page of the document may decode to, its pictures included
  uint64_t decodedPerByte;  // what the file may decode to in all for each of its own bytes
};

// The bounds for documents of up to `pages` pages, the downloads' page
// bound: a MiB of objects for each, and for each page of a document the
// picture layer's page allowance (img::kPageAllowance: A3 scanned at 600
// dpi in four components or in 16-bit colour), but no more in all than
// 2048 bytes for each byte of the file, and never less together than the
// largest picture one page may show. Deflate makes at best 1032 bytes of
// one, so a document within the page bound is never refused for its
// scans, while a small file of filters stacked on a bomb (a page's Flate
// in Flate decoding to 480 MiB from a KB) is refused within the first
// pages' worth; the checker's time bound stops a large one that would
// decode for longer.
WholeFileBounds BoundsForPages(int64_t pages);

// Empty when the bytes are a whole PDF within the bounds; else what is wrong
// with them. note takes what is odd but no damage (a picture's warnings, a
// fax coding left unread).
std::string WholePdfFault(std::span<const uint8_t> bytes, const WholeFileBounds& bounds,
                          const std::function<void(const std::string&)>& note = {});

// Whether a fault of WholePdfFault is the document passing the page bound
// ("the document has more than N pages") or its decoding allowance ("the
// streams decode to more than the N MiB allowed for P pages"), or a
// picture too large to check (a library refused the memory it needs): a
// bound and no damage.
bool PastABound(std::string_view fault);

}  // namespace pdf
