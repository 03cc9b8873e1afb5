#include "platform/image/tiff_directories.h"

#include <algorithm>
#include <set>
#include <vector>

namespace img::detail {
namespace {

class Layout {
 public:
  explicit Layout(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  uint64_t Size() const { return bytes_.size(); }
  bool Fits(uint64_t offset, uint64_t length) const { return offset <= Size() && length <= Size() - offset; }
  // An unsigned number of n bytes at offset, which the caller has checked to fit.
  uint64_t Number(uint64_t offset, int n) const {
    uint64_t value = 0;
    for (int i = 0; i < n; ++i) {
      const uint64_t byte = bytes_[offset + (little_ ? n - 1 - i : i)];
      value = value << 8 | byte;
    }
    return value;
  }
  void SetLittleEndian(bool little) { little_ = little; }

 private:
  std::span<const uint8_t> bytes_;
  bool little_ = true;
};

// Bytes of one value of a field type; 0 for a type libtiff does not know
// (it skips such an entry, so its values are never read).
uint64_t TypeSize(uint64_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;           // BYTE, ASCII, SBYTE, UNDEFINED
    case 3: case 8: return 2;                           // SHORT, SSHORT
    case 4: case 9: case 11: case 13: return 4;         // LONG, SLONG, FLOAT, IFD
    case 5: case 10: case 12: case 16: case 17: case 18: return 8;  // RATIONAL, SRATIONAL, DOUBLE, LONG8, SLONG8, IFD8
    default: return 0;
  }
}

// Where a page's strips or tiles lie: [start, end) of the file.
struct Extent {
  uint64_t start;
  uint64_t end;
  int page;
};

// The strip or tile offsets and byte counts of one directory.
struct Striles {
  std::vector<uint64_t> offsets;
  std::vector<uint64_t> counts;
};

constexpr uint64_t kStripOffsets = 273, kStripByteCounts = 279, kTileOffsets = 324, kTileByteCounts = 325;

// Two strips or tiles of the file that read the same bytes: pages made of
// one strip many times over (a few bytes of directory each, a page's
// decoding each) or data read twice. No writer makes them; one whose byte
// count runs on into the next strip is a writer's slip, not shared data. A
// strip without a byte count is taken as its first byte, as libtiff
// guesses its length.
std::string SharedData(std::vector<Extent>& extents) {
  std::sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) {
    if (a.start != b.start) return a.start < b.start;
    return a.end != b.end ? a.end > b.end : a.page < b.page;
  });
  const Extent* cover = nullptr;  // of those before, the one reaching furthest
  for (const Extent& here : extents) {
    if (cover != nullptr && here.start < cover->end && here.end <= cover->end) {
      const std::string where = " at byte " + std::to_string(here.start);
      if (cover->page == here.page) {
        return "page " + std::to_string(here.page) + " reads the same data twice" + where;
      }
      return "pages " + std::to_string(std::min(cover->page, here.page)) + " and " +
             std::to_string(std::max(cover->page, here.page)) + " read the same data" + where;
    }
    if (cover == nullptr || here.end > cover->end) cover = &here;
  }
  return {};
}

void AddExtents(const Striles& striles, int page, std::vector<Extent>* extents) {
  const bool counted = striles.counts.size() == striles.offsets.size();
  for (std::size_t i = 0; i < striles.offsets.size(); ++i) {
    const uint64_t start = striles.offsets[i];
    const uint64_t length = counted ? striles.counts[i] : 1;
    if (length == 0 || start == 0) continue;  // no data: libtiff reads none
    extents->push_back({start, start + length, page});
  }
}

}  // namespace

std::string TiffDirectoryFault(std::span<const uint8_t> bytes, int maxDirectories) {
  Layout file(bytes);
  if (!file.Fits(0, 8)) return "the header is cut";
  if (bytes[0] == 'I' && bytes[1] == 'I') {
    file.SetLittleEndian(true);
  } else if (bytes[0] == 'M' && bytes[1] == 'M') {
    file.SetLittleEndian(false);
  } else {
    return "no TIFF header";
  }
  const uint64_t version = file.Number(2, 2);
  if (version != 42 && version != 43) return "no TIFF header";
  const bool big = version == 43;
  if (big && (!file.Fits(0, 16) || file.Number(4, 2) != 8)) return "the BigTIFF header is cut or unknown";
  // Classic TIFF: 2-byte count, 12-byte entries, 4-byte links and inline
  // values; BigTIFF: 8, 20 and 8.
  const int countBytes = big ? 8 : 2;
  const uint64_t entryBytes = big ? 20 : 12;
  const int wordBytes = big ? 8 : 4;
  uint64_t next = big ? file.Number(8, 8) : file.Number(4, 4);
  if (next == 0) return "no directory";
  std::set<uint64_t> seen;
  std::vector<Extent> extents;
  for (int n = 1; next != 0; ++n) {
    if (n > maxDirectories) return "more than " + std::to_string(maxDirectories) + " pages";
    const std::string directory = "directory " + std::to_string(n);
    if (!seen.insert(next).second) return directory + " is one read before";
    if (!file.Fits(next, countBytes)) return directory + " lies past the end of the file";
    const uint64_t count = file.Number(next, countBytes);
    const uint64_t first = next + countBytes;
    if (count > (file.Size() - first) / entryBytes) return directory + ": its entries are cut";
    const uint64_t link = first + count * entryBytes;
    if (!file.Fits(link, wordBytes)) return directory + ": its link to the next directory is cut";
    Striles striles;
    for (uint64_t i = 0; i < count; ++i) {
      const uint64_t entry = first + i * entryBytes;
      const uint64_t tag = file.Number(entry, 2);
      const uint64_t type = file.Number(entry + 2, 2);
      const uint64_t unit = TypeSize(type);
      const uint64_t values = file.Number(entry + 4, wordBytes);
      if (unit == 0) continue;  // libtiff skips it
      uint64_t at = entry + 4 + wordBytes;  // kept in the entry
      if (values > static_cast<uint64_t>(wordBytes) / unit) {
        at = file.Number(entry + 4 + wordBytes, wordBytes);
        if (values > file.Size() / unit || !file.Fits(at, values * unit))
          return directory + ": the values of tag " + std::to_string(tag) + " are cut";
      }
      // Offsets and counts are SHORT, LONG or LONG8 numbers.
      const bool number = type == 3 || type == 4 || type == 16;
      std::vector<uint64_t>* list = tag == kStripOffsets || tag == kTileOffsets         ? &striles.offsets
                                    : tag == kStripByteCounts || tag == kTileByteCounts ? &striles.counts
                                                                                        : nullptr;
      if (list == nullptr || !number) continue;
      list->clear();
      for (uint64_t v = 0; v < values; ++v) list->push_back(file.Number(at + v * unit, static_cast<int>(unit)));
    }
    AddExtents(striles, n, &extents);
    next = file.Number(link, wordBytes);
  }
  return SharedData(extents);
}

}  // namespace img::detail
