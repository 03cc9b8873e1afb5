#include "platform/pdf/pdf_merge.h"

#include <qpdf/ClosedFileInputSource.hh>
#include <qpdf/PDFVersion.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <list>
#include <map>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/com/write_error.h"
#include "platform/fd/file_beside.h"
#include "platform/image/file_bytes.h"
#include "platform/pdf/file_outline.h"
#include "platform/pdf/header_version.h"
#include "platform/pdf/merged_form.h"
#include "platform/pdf/named_links.h"
#include "platform/pdf/pdf_error.h"
#include "platform/pdf/podofo_guard.h"
#include "platform/pdf/qpdf_warnings.h"
#include "platform/pdf/strict_reading.h"

namespace pdf {

namespace {

// qpdf reading a file on disk seeks for each token it reads, which costs
// more than a small file's bytes: small files are read whole and kept until
// the save, up to a bound for the merge; larger ones and those past the
// bound are read from disk as the save needs them.
constexpr std::uintmax_t kWholeFile = std::uintmax_t{1} << 20;
constexpr std::uintmax_t kWholeFiles = std::uintmax_t{16} << 20;
constexpr std::size_t kWriteBlock = std::size_t{1} << 16;
// What the writer holds of one stream at most (read, gathered while it
// grows, copied), and room for the rest of its work.
constexpr std::size_t kStreamCopies = 4;
constexpr std::size_t kWriteRoom = std::size_t{4} << 20;

std::string Source(const char* member) { return std::string("PdfMerge.") + member; }

// qpdf tells of some allocations that failed only in the text of its own
// errors ("error reading xref: std::bad_alloc") or of its warnings.
bool TellsOfMemory(std::string_view text) { return text.find(std::bad_alloc().what()) != std::string_view::npos; }

// detail::Guard, with memory that ran out however qpdf told of it.
template <class F>
decltype(auto) Guard(std::string_view source, int32_t number, std::string_view context, F&& f) {
  return detail::Guard(source, number, context, [&]() -> decltype(auto) {
    try {
      return std::forward<F>(f)();
    } catch (const com::ComError&) {
      throw;
    } catch (const std::exception& e) {
      if (TellsOfMemory(e.what())) throw std::bad_alloc();
      throw;
    }
  });
}

// Whether a warning of pdf tells of memory that ran out.
bool WarnedOfMemory(QPDF& pdf) {
  for (const QPDFExc& warning : pdf.getWarnings()) {
    if (TellsOfMemory(warning.getMessageDetail())) return true;
  }
  return false;
}

// Runs work that reads or writes the documents: an error it ends with is
// memory that ran out where one of them warned of that (an object qpdf
// could not read for it is a missing one to what reads it next).
template <class F>
decltype(auto) Reading(std::initializer_list<QPDF*> documents, F&& work) {
  try {
    return std::forward<F>(work)();
  } catch (const com::ComError&) {
    throw;
  } catch (const std::exception&) {
    for (QPDF* pdf : documents) {
      if (WarnedOfMemory(*pdf)) throw std::bad_alloc();
    }
    throw;
  }
}

// A warning of qpdf while a checked file is merged tells of what its check
// did not meet: memory that ran out (qpdf reports a failed allocation while
// it reads an object or copies a stream only as a warning), a file changed
// since, a read that failed.
void RaiseOnWarning(QPDF& pdf) {
  const std::optional<QPDFExc> warning = FirstDamage(pdf);
  if (!warning) return;
  if (TellsOfMemory(warning->getMessageDetail())) throw std::bad_alloc();
  throw *warning;
}

// Runs work that reads a file's form or names for the merge: what qpdf
// warns of meanwhile tells of their structure (a field it could not place,
// a name tree out of order), which a reader of the file meets as well, so
// only memory that ran out fails the merge. Warnings the documents had
// before stay with them.
template <class F>
void Leniently(std::initializer_list<QPDF*> documents, F&& work) {
  std::vector<std::vector<QPDFExc>> earlier;
  for (QPDF* pdf : documents) earlier.push_back(pdf->getWarnings());
  std::forward<F>(work)();
  std::size_t i = 0;
  for (QPDF* pdf : documents) {
    for (const QPDFExc& warning : pdf->getWarnings()) {
      if (TellsOfMemory(warning.getMessageDetail())) throw std::bad_alloc();
    }
    for (const QPDFExc& warning : earlier[i++]) pdf->warn(warning);
  }
}

// The length of the largest stream of pdf as its file gives it.
std::size_t LargestStream(QPDF& pdf) {
  std::size_t largest = 0;
  for (QPDFObjectHandle& object : pdf.getAllObjects()) {
    if (!object.isStream()) continue;
    QPDFObjectHandle length = object.getDict().getKey("/Length");
    if (length.isInteger() && length.getIntValue() > 0) {
      largest = std::max(largest, static_cast<std::size_t>(length.getIntValue()));
    }
  }
  return largest;
}

// qpdf's writer takes each stream whole into memory (reading it, and
// gathering what it writes of it), and takes the last copy where a failed
// allocation cannot be thrown: the process would end. So room for the
// largest stream several times over is made sure of before the write, and
// where there is none the merge fails for want of memory instead.
void MakeSureOfRoom(std::size_t largestStream) {
  const std::unique_ptr<char[]> room(new (std::nothrow) char[kStreamCopies * largestStream + kWriteRoom]);
  if (!room) throw std::bad_alloc();
}

// The merge's bytes into the file beside its target, in blocks. A failed
// write is kept here and the bytes after it dropped, never thrown: qpdf
// finishes its pipelines in destructors, where an exception ends the
// process, and turns one met while it copies a stream into a warning,
// which would lose the system's cause.
class FileSink : public Pipeline {
 public:
  explicit FileSink(plat::FileBeside& file) : Pipeline("merged file", nullptr), file_(file) {
    buffer_.reserve(kWriteBlock);
  }

  void write(unsigned char const* data, size_t len) override {
    if (buffer_.size() + len > kWriteBlock) Flush();
    if (len >= kWriteBlock) {
      Add({reinterpret_cast<const char*>(data), len});
    } else {
      buffer_.insert(buffer_.end(), data, data + len);
    }
  }
  void finish() override { Flush(); }

  int32_t error() const { return error_; }

 private:
  void Flush() {
    Add({reinterpret_cast<const char*>(buffer_.data()), buffer_.size()});
    buffer_.clear();
  }
  void Add(std::string_view bytes) {
    if (error_ == 0 && !bytes.empty()) error_ = file_.Add(bytes);
  }

  plat::FileBeside& file_;
  std::vector<unsigned char> buffer_;  // never grows past its first room
  int32_t error_ = 0;
};

// What the save met reading a file being merged (gone or changed since it
// was appended) is that file's failure, named as such, not the output's.
[[noreturn]] void RaiseSaveError(QPDF& out, const QPDFExc& e) {
  if (!e.getFilename().empty() && e.getFilename() != out.getFilename()) {
    com::Raise(kErrPdfData, Source("Save"),
               "Cannot read the PDF file " + e.getFilename() + ": " + e.getMessageDetail());
  }
  throw e;
}

[[noreturn]] void RaiseWriteError(const std::string& path, int32_t cause) {
  throw com::WriteError(kErrPdfWrite, Source("Save"), "Cannot save the PDF file " + path + ": " + std::strerror(cause),
                        cause);
}

}  // namespace

struct PdfMerge::Parts {
  QPDF out;
  detail::MergedForm form{out};
  // Bytes of the documents appended from memory: their streams are read
  // from there by the save.
  std::list<std::vector<uint8_t>> made;
  std::uintmax_t readWhole = 0;  // of the files among them
  PDFVersion version{1, 3};
  std::size_t largestStream = 0;  // of the documents appended, copied or not
  // Each file's own bookmarks, until a bookmark of the merge on the file's
  // first page takes them under it (or the save puts them at the top).
  struct FileOutline {
    int firstPage;
    std::vector<detail::OutlineItem> items;
  };
  std::list<FileOutline> outlines;

  Parts() {
    ReadStrictlyAndQuietly(out);
    out.emptyPDF();
  }

  // largest: the largest stream source may hold.
  int Append(QPDF& source, bool firstPageOnly, std::size_t largest) {
    std::vector<QPDFObjectHandle> pages = source.getAllPages();
    if (firstPageOnly && pages.size() > 1) pages.resize(1);
    source.pushInheritedAttributesToPage();
    Leniently({&source}, [&] { detail::ResolveNamedLinks(source, pages); });
    // qpdf copies what a page refers to but another page, which it copies
    // only as that page itself: a link to a page copied after it would be
    // lost. Taken as plain objects for the copy, the pages copied reach
    // each other; a page outside them stays out (its reference null).
    for (QPDFObjectHandle& page : pages) page.removeKey("/Type");
    std::vector<QPDFObjectHandle> copies;
    for (QPDFObjectHandle& page : pages) copies.push_back(out.copyForeignObject(page));
    const int firstPage = static_cast<int>(out.getAllPages().size()) + 1;
    for (QPDFObjectHandle& copy : copies) {
      copy.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
      out.addPage(copy, false);
    }
    std::map<QPDFObjGen, QPDFObjectHandle> copied;
    for (std::size_t i = 0; i < pages.size(); ++i) copied.emplace(pages[i].getObjGen(), copies[i]);
    Leniently({&source}, [&] {
      std::vector<detail::OutlineItem> items = detail::ReadOutline(source, source.getAllPages(), copied);
      if (!items.empty()) outlines.push_back({firstPage, std::move(items)});
    });
    largestStream = std::max(largestStream, largest);
    RaiseOnWarning(source);
    Leniently({&source, &out}, [&] { form.Carry(source, pages, copies); });
    // What the pages use may need the newer version their file claims.
    version.updateIfGreater(DocumentVersion(source));
    return static_cast<int>(pages.size());
  }

  int AppendBytes(std::vector<uint8_t> bytes, const std::string& name, bool firstPageOnly) {
    const std::vector<uint8_t>& kept = made.emplace_back(std::move(bytes));
    QPDF source;
    return Reading({&source, &out}, [&] {
      ReadStrictlyAndQuietly(source);
      source.processMemoryFile(name.c_str(), reinterpret_cast<const char*>(kept.data()), kept.size());
      // No stream is larger than the document.
      return Append(source, firstPageOnly, kept.size());
    });
  }

  // The outline's root, made when missing.
  QPDFObjectHandle OutlineRoot() {
    QPDFObjectHandle root = out.getRoot();
    QPDFObjectHandle outlines = root.getKey("/Outlines");
    if (!outlines.isDictionary()) {
      outlines = out.makeIndirectObject(QPDFObjectHandle::newDictionary());
      outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
      root.replaceKey("/Outlines", outlines);
    }
    return outlines;
  }

  // The bookmarks of the file whose first page a new bookmark shows go
  // under it, closed.
  void PlaceFileOutline(QPDFObjectHandle bookmark, int page) {
    for (auto it = outlines.begin(); it != outlines.end(); ++it) {
      if (it->firstPage != page) continue;
      const int below = detail::WriteOutline(out, bookmark, it->items);
      if (below > 0) bookmark.replaceKey("/Count", QPDFObjectHandle::newInteger(-below));
      outlines.erase(it);
      return;
    }
  }

  // A file's bookmarks no bookmark of the merge took stay at the top, as
  // its reader had them.
  void PlaceRemainingOutlines() {
    for (const FileOutline& file : outlines) {
      QPDFObjectHandle root = OutlineRoot();
      const int shown = detail::WriteOutline(out, root, file.items);
      QPDFObjectHandle count = root.getKey("/Count");
      root.replaceKey("/Count", QPDFObjectHandle::newInteger((count.isInteger() ? count.getIntValue() : 0) + shown));
    }
    outlines.clear();
  }

  QPDFObjectHandle Page(const char* member, int page) {
    const std::vector<QPDFObjectHandle>& pages = out.getAllPages();
    if (page < 1 || static_cast<std::size_t>(page) > pages.size()) {
      com::Raise(com::kErrSubscriptOutOfRange, Source(member),
                 "Page " + std::to_string(page) + " does not exist (the document has " +
                     std::to_string(pages.size()) + " pages)");
    }
    return pages[static_cast<std::size_t>(page) - 1];
  }
};

PdfMerge::PdfMerge() : parts_(Guard(Source("New"), kErrPdfOperation, "Cannot start a merge", [] {
                         return std::make_unique<Parts>();
                       })) {}

PdfMerge::~PdfMerge() = default;

int PdfMerge::AppendFile(const std::string& path, bool firstPageOnly) {
  return Guard(Source("AppendFile"), kErrPdfData, "Cannot read the PDF file " + path, [&] {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size <= kWholeFile && parts_->readWhole + size <= kWholeFiles) {
      parts_->readWhole += size;
      return parts_->AppendBytes(img::ReadFileBytes(path, Source("AppendFile")), path, firstPageOnly);
    }
    const auto input = std::make_shared<ClosedFileInputSource>(path.c_str());
    input->stayOpen(true);
    QPDF source;
    const int added = Reading({&source, &parts_->out}, [&] {
      ReadStrictlyAndQuietly(source);
      source.processInputSource(input);
      return parts_->Append(source, firstPageOnly, LargestStream(source));
    });
    // Open again for each read of the save: a merge of many files holds
    // no descriptors.
    input->stayOpen(false);
    return added;
  });
}

int PdfMerge::AppendBytes(std::vector<uint8_t> bytes, const std::string& name) {
  return Guard(Source("AppendBytes"), kErrPdfData, "Cannot read the PDF document " + name,
               [&] { return parts_->AppendBytes(std::move(bytes), name, false); });
}

int PdfMerge::PageCount() const { return static_cast<int>(parts_->out.getAllPages().size()); }

Box PdfMerge::MediaBox(int page) const {
  QPDFObjectHandle box = parts_->Page("MediaBox", page).getKey("/MediaBox");
  if (!box.isRectangle()) return {};
  const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
  return {std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::abs(r.urx - r.llx), std::abs(r.ury - r.lly)};
}

void PdfMerge::AddBookmark(const std::string& title, int page, double top) {
  QPDFObjectHandle target = parts_->Page("AddBookmark", page);
  const double bottom = MediaBox(page).bottom;
  Guard(Source("AddBookmark"), kErrPdfOperation, "Cannot add the bookmark '" + title + "'", [&] {
    QPDF& out = parts_->out;
    QPDFObjectHandle outlines = parts_->OutlineRoot();
    QPDFObjectHandle item = out.makeIndirectObject(QPDFObjectHandle::newDictionary());
    item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title));
    item.replaceKey("/Parent", outlines);
    item.replaceKey("/Dest", QPDFObjectHandle::newArray({target, QPDFObjectHandle::newName("/XYZ"),
                                                         QPDFObjectHandle::newInteger(0),
                                                         QPDFObjectHandle::newReal(bottom + top, 3),
                                                         QPDFObjectHandle::newInteger(0)}));
    QPDFObjectHandle last = outlines.getKey("/Last");
    if (last.isDictionary()) {
      item.replaceKey("/Prev", last);
      last.replaceKey("/Next", item);
    } else {
      outlines.replaceKey("/First", item);
    }
    outlines.replaceKey("/Last", item);
    QPDFObjectHandle count = outlines.getKey("/Count");
    outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(count.isInteger() ? count.getIntValue() + 1 : 1));
    parts_->PlaceFileOutline(item, page);
  });
}

void PdfMerge::Save(const std::string& path) {
  Guard(Source("Save"), kErrPdfWrite, "Cannot save the PDF file " + path, [&] {
    plat::FileBeside file(path, 0666);
    FileSink sink(file);
    try {
      Reading({&parts_->out}, [&] {
        parts_->PlaceRemainingOutlines();
        MakeSureOfRoom(parts_->largestStream);
        QPDFWriter writer(parts_->out);
        writer.setOutputPipeline(&sink);
        writer.setObjectStreamMode(qpdf_o_disable);
        // Stream data goes as it is: nothing decoded, nothing compressed again.
        writer.setStreamDataMode(qpdf_s_preserve);
        writer.setLinearization(false);
        writer.setMinimumPDFVersion(parts_->version);
        writer.write();
        sink.finish();
      });
    } catch (const QPDFExc& e) {
      // A write that failed first is the cause.
      if (sink.error() == 0) RaiseSaveError(parts_->out, e);
    } catch (...) {
      if (sink.error() == 0) throw;
    }
    if (sink.error() != 0) RaiseWriteError(path, sink.error());
    try {
      RaiseOnWarning(parts_->out);
    } catch (const QPDFExc& e) {
      RaiseSaveError(parts_->out, e);
    }
    if (const int32_t cause = file.MoveOver()) RaiseWriteError(path, cause);
  });
}

}  // namespace pdf
