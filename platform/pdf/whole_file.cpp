#include "platform/pdf/whole_file.h"

#include <qpdf/Constants.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFXRefEntry.hh>

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/image/image_error.h"
#include "platform/pdf/decode_budget.h"
#include "platform/pdf/file_tail.h"
#include "platform/pdf/filter_stages.h"
#include "platform/pdf/packed_streams.h"
#include "platform/pdf/qpdf_warnings.h"
#include "platform/pdf/page_tree.h"
#include "platform/pdf/stream_check.h"
#include "platform/pdf/strict_reading.h"

namespace pdf {

namespace {

constexpr std::size_t kHeaderWindow = 1024;
// The most one stream may decode to: above the largest picture the image
// layer takes (120 million pixels of four bytes). A stream that inflates
// past it is a bomb, not a page.
constexpr uint64_t kMaxDecodedStream = uint64_t{512} << 20;
// The most one object stream may decode to. It holds small objects and
// never stream data: kilobytes in real files, a few MiB in the largest.
// qpdf decodes one whole into memory when it reads any object in it, so a
// bomb there would cost its full size before any other bound is seen.
constexpr uint64_t kMaxObjectStream = uint64_t{64} << 20;
// What the objects of one page of the page bound may decode to in object
// and cross-reference streams, all read before the pages are counted.
constexpr uint64_t kObjectsPerPage = uint64_t{1} << 20;

// What every byte of a file may decode to, on average over all its
// streams: twice deflate's best.
constexpr uint64_t kDecodedPerByte = 2048;

struct Allowance {
  uint64_t bound;
  std::string allowedFor;  // what sets it, for a fault to say
};

// What the streams of a document of `pages` pages in `fileBytes` bytes may
// decode to together: what its pages may, but no more than what its bytes
// may, never less than one stream may.
Allowance DocumentAllowance(int64_t pages, uint64_t fileBytes, const WholeFileBounds& bounds) {
  const uint64_t forPages =
      std::max(static_cast<uint64_t>(std::max<int64_t>(pages, 1)) * bounds.decodedPerPage, kMaxDecodedStream);
  // Checked so before it is multiplied: a file that large its pages bound.
  if (fileBytes < forPages / bounds.decodedPerByte) {
    const uint64_t forBytes = std::max(fileBytes * bounds.decodedPerByte, kMaxDecodedStream);
    if (forBytes < forPages) return {forBytes, "the " + std::to_string(fileBytes) + " bytes read"};
  }
  return {forPages, std::to_string(pages) + (pages == 1 ? " page" : " pages")};
}

// The first warning that means damage; the harmless ones are dropped.
std::optional<std::string> Damage(QPDF& pdf) {
  if (std::optional<QPDFExc> warning = FirstDamage(pdf)) return std::string(warning->what());
  return std::nullopt;
}

// What a page shows: a stream, an array of streams, or nothing. Each
// stream is decoded once with the others, never joined here.
bool ContentsHold(QPDFObjectHandle page) {
  QPDFObjectHandle contents = page.getKey("/Contents");
  if (contents.isNull() || contents.isStream()) return true;
  if (!contents.isArray()) return false;
  for (QPDFObjectHandle item : contents.aitems()) {
    if (!item.isStream()) return false;
  }
  return true;
}

// Every object stream the cross-reference names decoded into the budget
// and dropped, before qpdf reads any object from one; their numbers go to
// checked. Empty when they all hold.
std::string ObjectStreamsFault(QPDF& pdf, detail::StageDecoder& decoder, detail::DecodeBudget& budget,
                               std::set<QPDFObjGen>& checked) {
  const std::map<QPDFObjGen, QPDFXRefEntry> table = pdf.getXRefTable();
  std::set<int> containers;
  for (const auto& [id, entry] : table) {
    if (entry.getType() == 2) containers.insert(entry.getObjStreamNumber());
  }
  budget.BoundStreams(kMaxObjectStream, "an object stream");
  for (const int number : containers) {
    const QPDFObjGen id(number, 0);
    // One held in another could only be read by decoding that one first.
    const auto entry = table.find(id);
    if (entry == table.end() || entry->second.getType() != 1) {
      return "object stream " + std::to_string(number) + " is not an object of its own";
    }
    QPDFObjectHandle stream = pdf.getObjectByObjGen(id);
    if (!stream.isStream()) return "object stream " + std::to_string(number) + " is not a stream";
    detail::FaultOf("object stream " + std::to_string(number), [&] { decoder.Decode(stream, budget); });
    checked.insert(id);
  }
  budget.BoundStreams(kMaxDecodedStream, "a stream");
  return {};
}

// qpdf's strict reading of the bytes up to the last end-of-file marker.
std::string ReadFault(std::string_view bytes, const WholeFileBounds& bounds,
                      const std::function<void(const std::string&)>& note) {
  QPDF pdf;
  ReadStrictlyAndQuietly(pdf);
  try {
    // qpdf decodes these whole before the bounds below are seen.
    detail::DecodeBudget packed(bounds.objectBytes, kMaxObjectStream);
    if (std::string fault = detail::PackedStreamsFault(bytes, kMaxObjectStream, packed); !fault.empty()) return fault;
    pdf.processMemoryFile("downloaded file", bytes.data(), bytes.size());
    if (auto damage = Damage(pdf)) return *damage;
    // Object streams first: the catalog and the pages may lie in one.
    detail::DecodeBudget budget(bounds.objectBytes, kMaxDecodedStream);
    detail::StageDecoder decoder;
    std::set<QPDFObjGen> objectStreams;
    if (std::string fault = ObjectStreamsFault(pdf, decoder, budget, objectStreams); !fault.empty()) return fault;
    if (auto damage = Damage(pdf)) return *damage;
    // Pages next: a document above the bound is refused before any other
    // stream of it is decoded, a tree past the bounds before qpdf walks it.
    if (std::string fault = detail::PageTreeFault(pdf, bounds.pages); !fault.empty()) return fault;
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    if (auto damage = Damage(pdf)) return *damage;
    if (pages.empty()) return "the document has no pages";
    if (static_cast<int64_t>(pages.size()) > bounds.pages) return detail::PastPageBound(bounds.pages);
    // A document within the page bound is allowed what its own pages may
    // decode to, whatever the bound, as far as its own bytes may.
    Allowance allowance = DocumentAllowance(static_cast<int64_t>(pages.size()), bytes.size(), bounds);
    budget.Allow(allowance.bound, std::move(allowance.allowedFor));
    detail::StreamCheck streams(pages, decoder, budget, note);
    if (auto damage = Damage(pdf)) return *damage;
    // Every object read: those of the cross-reference and the
    // cross-reference streams, also one its own table does not list.
    for (QPDFObjectHandle object : pdf.getAllObjects()) {
      if (objectStreams.contains(object.getObjGen())) continue;  // decoded and counted above
      if (object.isStream()) streams.Check(object);
      if (auto damage = Damage(pdf)) return *damage;
    }
    for (QPDFPageObjectHelper& page : pages) {
      if (!ContentsHold(page.getObjectHandle())) return "a page's contents are not streams";
    }
    if (auto damage = Damage(pdf)) return *damage;
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

}  // namespace

WholeFileBounds BoundsForPages(int64_t pages) {
  return {pages, static_cast<uint64_t>(std::max<int64_t>(pages, 1)) * kObjectsPerPage, img::kPageAllowance,
          kDecodedPerByte};
}

bool PastABound(std::string_view fault) {
  // A picture a library would not allocate for says so in the picture layer's words.
  return fault.starts_with(detail::kPastAllowance) || fault.starts_with(detail::kPastPageBound) ||
         fault.find(img::kTooLargeToCheck) != std::string_view::npos;
}

std::string WholePdfFault(std::span<const uint8_t> bytes, const WholeFileBounds& bounds,
                          const std::function<void(const std::string&)>& note) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.substr(0, kHeaderWindow).find("%PDF-") == std::string_view::npos) return "no PDF header";
  const Revision revision = LastRevision(text);
  if (!revision.fault.empty()) return revision.fault;
  const std::string_view marker =
      revision.lastMarker ? "the last end-of-file marker" : "the end-of-file marker of the revision read";
  if (std::string fault = TailFault(text.substr(revision.end), marker); !fault.empty()) return fault;
  // What follows the marker holds nothing a reader follows; it is read no
  // further (KeptLength says whether it may stay).
  return ReadFault(text.substr(0, revision.end), bounds, note);
}

}  // namespace pdf
