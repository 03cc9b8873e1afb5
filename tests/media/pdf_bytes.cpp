/*
 * Builds PDF files as strings, with exact control over object numbers, compression and
 * cross-references. A Document gathers objects, numbered from 1 in the order they are added, and
 * Bytes turns them into a file: object streams are compressed first, then bodies are written while
 * their offsets are noted, then the table is made from those. FlatTree and DeepTree fill a
 * Document with page trees whose references are worked out before the objects exist, so their
 * order of calls must match their numbering. Updated appends a revision to a finished file, and
 * Fault passes a file to the PDF check and returns its answer.
 */
#include "tests/media/pdf_bytes.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <span>
#include <utility>

#include "platform/pdf/whole_file.h"

namespace pdfbytes {

namespace {

// Raw deflate data of bytes ending on a full flush: byte-aligned, with no
// reference back past its start, so it may be repeated.
std::string FlushedBlock(const std::string& bytes) {
  z_stream zlib{};
  // Negative window bits ask for raw deflate without the zlib header and checksum, which Deflated
  // writes itself around the blocks.
  if (deflateInit2_(&zlib, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY, ZLIB_VERSION,
                    static_cast<int>(sizeof(z_stream))) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // The bound is meant for a finished stream; 64 bytes more leave room for the flush marker, so a
  // single deflate call is enough.
  std::string out(deflateBound(&zlib, bytes.size()) + 64, '\0');
  zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zlib.avail_in = static_cast<uInt>(bytes.size());
  zlib.next_out = reinterpret_cast<Bytef*>(out.data());
  zlib.avail_out = static_cast<uInt>(out.size());
  // A finishing call would mark the block as the last one, and a decoder would stop before the
  // blocks that are joined on after it.
  deflate(&zlib, Z_FULL_FLUSH);
  out.resize(zlib.total_out);
  deflateEnd(&zlib);
  return out;
}

// An Adler-32 checksum starts at 1, so that is also the result for empty text.
uLong Adler(const std::string& bytes, uLong start = 1) {
  return adler32(start, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
}

std::string Page(int parent, int contents) {
  return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /MediaBox [0 0 612 792] /Contents " +
         std::to_string(contents) + " 0 R >>";
}

std::string Contents() { return Stream("/Filter /FlateDecode", Deflated("0 0 m 100 100 l S\n")); }

std::string Ref(int number) { return std::to_string(number) + " 0 R"; }

}  // namespace

// Joins a zlib stream by hand out of flushed blocks. One mebibyte of fill is compressed once and
// its output repeated, so large sizes cost little: 100 bytes of text with 3 mebibytes inflate to
// 3145828 bytes.
std::string Deflated(const std::string& text, uint64_t mebibytes, char fill) {
  std::string data = "\x78\xda";
  if (!text.empty()) data += FlushedBlock(text);
  uLong adler = Adler(text);
  if (mebibytes > 0) {
    const std::string block(std::size_t{1} << 20, fill);
    const std::string flushed = FlushedBlock(block);
    const uLong blockAdler = Adler(block);
    for (uint64_t i = 0; i < mebibytes; ++i) {
      data += flushed;
      // Works out the checksum of the joined data from the two parts' checksums, without reading
      // the block again.
      adler = adler32_combine(adler, blockAdler, static_cast<z_off_t>(block.size()));
    }
  }
  // The length is given because the second byte is zero, where a plain C string would end.
  data += std::string("\x03\x00", 2);  // the last, empty block
  for (const int shift : {24, 16, 8, 0}) data += static_cast<char>((adler >> shift) & 0xff);
  return data;
}

std::string Fault(const std::string& pdf) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size());
  // The span only borrows the string's memory for the length of this call.
  return pdf::WholePdfFault(bytes, pdf::BoundsForPages(100));
}

// Length counts data alone; the line break before endstream is not part of it. entries is written
// without its enclosing brackets.
std::string Stream(const std::string& entries, const std::string& data) {
  return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// The number is the count after adding, so object n is stored at objects_[n - 1]. The catalog must
// be added first, because Bytes names object 1 as the root.
int Document::Loose(const std::string& body) {
  objects_.push_back({Kind::kLoose, body});
  return static_cast<int>(objects_.size());
}

// container is a number that ObjectStream returned. The order of members_ is the order inside the
// stream, and the cross-reference indices made in Bytes depend on it.
int Document::Packed(int container, const std::string& body) {
  objects_.push_back({Kind::kPacked, body, container});
  members_[container].push_back(static_cast<int>(objects_.size()));
  return static_cast<int>(objects_.size());
}

int Document::ObjectStream(uint64_t blankMiB) {
  objects_.push_back({Kind::kObjectStream, "", 0, blankMiB});
  // Creates the empty member list, so that a stream nothing is packed into is still found by
  // members_.at.
  members_[static_cast<int>(objects_.size())];
  return static_cast<int>(objects_.size());
}

// The function gets the compressed data, and the length written later is that of its result.
void Document::Alter(int objectStream, std::function<std::string(const std::string&)> alter) {
  objects_[static_cast<std::size_t>(objectStream - 1)].alter = std::move(alter);
}

// Makes the Length of an object stream a reference to a packed object. The two are linked both
// ways: lengthOf tells which size to write as the body, lengthIn tells the stream which object to
// name.
int Document::LengthOf(int stream, int container) {
  const int number = Packed(container, "");
  objects_.back().lengthOf = stream;
  objects_[static_cast<std::size_t>(stream - 1)].lengthIn = number;
  return number;
}

// The dictionary entries and data of an object stream, given the data of
// those whose lengths it holds.
std::string Document::ObjectStreamData(int number, const std::vector<std::string>& packedData) const {
  std::string header;
  std::string held;
  int count = 0;
  for (const int member : members_.at(number)) {
    const Object& o = objects_[static_cast<std::size_t>(member - 1)];
    // The header is a list of number and offset pairs, the offsets counted from the first body.
    // With objects 4 and 5, the former being "<< >>", it reads "4 0 5 6 " and First is 8.
    header += std::to_string(member) + " " + std::to_string(held.size()) + " ";
    held += (o.lengthOf ? std::to_string(packedData[static_cast<std::size_t>(o.lengthOf)].size()) : o.body) + "\n";
    ++count;
  }
  const Object& stream = objects_[static_cast<std::size_t>(number - 1)];
  // The blanks come after the last body, so they enlarge the inflated data without moving an
  // object.
  std::string data = Deflated(header + held, stream.blankMiB, ' ');
  if (stream.alter) data = stream.alter(data);
  // Entries and data travel in one string; the entries hold no line break, so Bytes can cut at the
  // first one.
  return "/Type /ObjStm /N " + std::to_string(count) + " /First " + std::to_string(header.size()) +
         " /Filter /FlateDecode\n" + data;
}

std::string Document::Bytes() const {
  const std::size_t count = objects_.size();
  // Entries and data of each object stream, those holding another's length
  // after it.
  std::vector<std::string> packedData(count + 1);
  std::vector<std::string> packedEntries(count + 1);
  // A held length is the final size of another stream's data, so streams without such members are
  // built in the first round and those with them in the second. A length is right only if the
  // stream it measures was built sooner.
  for (const bool holdsLength : {false, true}) {
    for (std::size_t i = 0; i < count; ++i) {
      if (objects_[i].kind != Kind::kObjectStream) continue;
      bool holds = false;
      for (const int member : members_.at(static_cast<int>(i + 1))) {
        holds = holds || objects_[static_cast<std::size_t>(member - 1)].lengthOf != 0;
      }
      if (holds != holdsLength) continue;
      const std::string both = ObjectStreamData(static_cast<int>(i + 1), packedData);
      const std::size_t cut = both.find('\n');
      packedEntries[i + 1] = both.substr(0, cut);
      packedData[i + 1] = both.substr(cut + 1);
    }
  }
  std::string pdf = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
  // Indexed by object number; packed objects keep 0, as they have no place of their own in the
  // file.
  std::vector<std::size_t> offsets(count + 1, 0);
  bool packed = false;
  for (std::size_t i = 0; i < count; ++i) {
    const Object& o = objects_[i];
    const std::string header = std::to_string(i + 1) + " 0 obj\n";
    if (o.kind == Kind::kPacked) continue;
    // Taken before anything of the object is written, so it points at its number.
    offsets[i + 1] = pdf.size();
    if (o.kind == Kind::kLoose) {
      pdf += header + o.body + "\nendobj\n";
      continue;
    }
    packed = true;
    const std::string length = o.lengthIn ? Ref(o.lengthIn) : std::to_string(packedData[i + 1].size());
    pdf += header + "<< " + packedEntries[i + 1] + " /Length " + length + " >>\nstream\n" + packedData[i + 1] +
           "\nendstream\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // A classic table can only give file offsets. That suffices when there are no object streams;
  // packed objects need the cross-reference stream below.
  if (!packed) {
    pdf += "xref\n0 " + std::to_string(count + 1) + "\n0000000000 65535 f \n";
    for (std::size_t n = 1; n <= count; ++n) {
      char line[32];
      // Each entry must be exactly 20 bytes, including the space before the line break, since
      // readers find entries by multiplication.
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[n]);
      pdf += line;
    }
    return pdf + "trailer\n<< /Size " + std::to_string(count + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
  }
  // A cross-reference stream of entries of 1 + 4 + 2 bytes, itself last unless unlisted.
  const auto entry = [](int type, std::size_t field, std::size_t second) {
    std::string bytes(1, static_cast<char>(type));
    for (const int shift : {24, 16, 8, 0}) bytes += static_cast<char>((field >> shift) & 0xff);
    return bytes + static_cast<char>((second >> 8) & 0xff) + static_cast<char>(second & 0xff);
  };
  std::string table = entry(0, 0, 65535);
  std::vector<std::size_t> index(count + 1, 0);
  for (std::size_t i = 0; i < count; ++i) {
    const Object& o = objects_[i];
    if (o.kind == Kind::kPacked) {
      // Type 2 gives the container and the position inside it. Counting up in object order yields
      // the same positions that ObjectStreamData gave its members.
      table += entry(2, static_cast<std::size_t>(o.container), index[static_cast<std::size_t>(o.container)]++);
    } else {
      table += entry(1, offsets[i + 1], 0);
    }
  }
  // The cross-reference stream takes the number after the last object and, when listed, points at
  // itself.
  if (!xrefUnlisted_) table += entry(1, xref, 0);
  std::string data = Deflated(table, xrefZeros_);
  if (xrefAlter_) data = xrefAlter_(data);
  // One more than the highest listed number: with 5 objects it is 7 when the stream lists itself
  // and 6 when it does not.
  const std::size_t size = count + (xrefUnlisted_ ? 1 : 2);
  return pdf + std::to_string(count + 1) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(size) +
         " /W [1 4 2] /Root 1 0 R /Filter /FlateDecode /Length " + std::to_string(data.size()) + " >>\nstream\n" +
         data + "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

// Appends new versions of the objects, a table for them and a trailer linked back to the old one;
// the earlier bytes stay as they are. The input needs a trailer dictionary or stream with a Size.
std::string Updated(const std::string& file, const std::vector<std::pair<int, std::string>>& objects,
                    const std::string& trailerEntries) {
  // The last one counts, so a file already updated can be updated again.
  const std::size_t startxref = file.rfind("startxref");
  if (startxref == std::string::npos || objects.empty()) throw std::logic_error("no revision to update");
  const std::string prev = std::to_string(std::stoull(file.substr(startxref + 9)));
  std::string pdf = file;
  std::string table = "xref\n";
  for (const auto& [number, body] : objects) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", pdf.size());
    // Each object gets a subsection of its own, so the numbers need be neither consecutive nor
    // sorted.
    table += std::to_string(number) + " 1\n" + line;
    pdf += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  int size = std::stoi(file.substr(file.rfind("/Size ") + 6));
  // Grows only for new numbers: with a Size of 6, replacing object 4 keeps it, while adding object
  // 9 makes it 10.
  for (const auto& object : objects) size = std::max(size, object.first + 1);
  return pdf + table + "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R /Prev " + prev + " " +
         trailerEntries + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

// Unpacked, the numbers are 1 catalog, 2 root, 3 contents and pages from 4. Packed, the object
// stream takes 2, so root, contents and pages move up by one. In both cases the first page is root
// + 2.
Document FlatTree(int pages, bool packed) {
  Document d;
  const int root = packed ? 3 : 2;
  d.Loose("<< /Type /Catalog /Pages " + Ref(root) + " >>");
  const int container = packed ? d.ObjectStream() : 0;
  const auto add = [&](const std::string& body) { return packed ? d.Packed(container, body) : d.Loose(body); };
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += Ref(root + 2 + i) + " ";
  add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  // Always loose, since a stream may not be kept inside an object stream. All the pages share it.
  const int contents = d.Loose(Contents());
  for (int i = 0; i < pages; ++i) add(Page(root, contents));
  return d;
}

// A chain of nodes with one child each, ending in a single page. levels must be at least 1 for the
// page to have a node as parent.
Document DeepTree(int levels, int perStream) {
  Document d;
  // Object 1 the catalog; then the nodes and the page, each run of
  // perStream of them after the object stream that holds it; then the
  // contents.
  const auto number = [perStream](int held) { return perStream > 0 ? held + held / perStream + 3 : held + 2; };
  d.Loose("<< /Type /Catalog /Pages " + Ref(number(0)) + " >>");
  int container = 0;
  const auto add = [&](int held, const std::string& body) {
    if (perStream == 0) return d.Loose(body);
    // Opens a new stream at the start of each run. With perStream 2, stream 2 holds objects 3 and
    // 4, and stream 5 holds 6 and 7.
    if (held % perStream == 0) container = d.ObjectStream();
    return d.Packed(container, body);
  };
  for (int level = 0; level < levels; ++level) {
    const std::string parent = level == 0 ? "" : " /Parent " + Ref(number(level - 1));
    add(level, "<< /Type /Pages /Kids [" + Ref(number(level + 1)) + "] /Count 1" + parent + " >>");
  }
  // The contents are added straight after the page, so their number is one higher.
  const int page = add(levels, Page(number(levels - 1), number(levels) + 1));
  d.Loose(Contents());
  // The references were written ahead from the formula; this catches a change that makes it differ
  // from the numbers really given.
  if (page != number(levels)) throw std::logic_error("page tree numbering");
  return d;
}

}  // namespace pdfbytes
