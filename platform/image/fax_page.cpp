#include "platform/image/fax_page.h"

#include <tiffio.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/image/image_error.h"
#include "platform/image/tiff_reader.h"

namespace img {

using detail::TiffSource;

namespace {

constexpr char kSource[] = "img.CheckFaxData";
constexpr char kFormat[] = "CCITT fax";

// Whether the data begins with an end-of-line code: eleven zero bits or
// more (fill before it) and a one.
bool BeginsWithEndOfLine(std::span<const uint8_t> data) {
  int zeros = 0;
  for (const uint8_t byte : data) {
    for (int bit = 7; bit >= 0; --bit) {
      if ((byte >> bit & 1) != 0) return zeros >= 11;
      ++zeros;
    }
  }
  return false;
}

// The rows of a two-dimensional coding as libtiff's decoder hands them to
// its fill routine, each as its runs, white first. A run of no pixels
// inside a row is no coding of a row: readers that take the row's changes
// as they come (poppler) and those that drop such a run (libtiff) then
// decode every row after it apart, so it is damage. The pixels are not
// kept, so none are filled.
struct RowRuns {
  TiffSource* src = nullptr;
  uint32_t row = 0;
};
thread_local RowRuns* rowRuns = nullptr;

// The rows of one check, for the fill routine, which libtiff calls with no
// pointer of ours.
class RowRunsScope {
 public:
  explicit RowRunsScope(RowRuns* state) { rowRuns = state; }
  ~RowRunsScope() { rowRuns = nullptr; }
  RowRunsScope(const RowRunsScope&) = delete;
  RowRunsScope& operator=(const RowRunsScope&) = delete;
};

void CheckRowRuns(unsigned char*, uint32_t* runs, uint32_t* end, uint32_t) {
  RowRuns& state = *rowRuns;
  uint32_t* last = end;
  while (last > runs && last[-1] == 0) --last;  // the decoder's own closing entries
  uint64_t x = 0;
  for (uint32_t* run = runs; run < last; x += *run, ++run) {
    // A row may begin with black: a first white run of none.
    if (*run == 0 && run > runs && state.src->damage.empty()) {
      state.src->damage = "a run of no pixels at x " + std::to_string(x) + " of row " + std::to_string(state.row);
    }
  }
  ++state.row;
}

// How libtiff reads the data: as a page of this compression, its Group 3
// options, and the fax mode to read it in when not the one the
// compression implies; or, for a coding no mode of it reads, which.
struct TiffCoding {
  uint16_t compression = COMPRESSION_CCITTFAX4;
  uint32_t group3Options = 0;
  std::optional<int> faxMode;
  std::string unread;
};

TiffCoding Unread(std::string why) {
  TiffCoding coding;
  coding.unread = std::move(why);
  return coding;
}

TiffCoding CodingOf(std::span<const uint8_t> data, const FaxCoding& coding) {
  if (coding.k < 0) {
    // TIFF's Group 4 has no byte-aligned rows.
    if (coding.encodedByteAlign) return Unread("Group 4 with EncodedByteAlign");
    return TiffCoding{};
  }
  if (BeginsWithEndOfLine(data)) {
    // The decoder skips the fill before each end-of-line code itself.
    TiffCoding tiff{COMPRESSION_CCITTFAX3, coding.encodedByteAlign ? uint32_t{GROUP3OPT_FILLBITS} : 0u, {}, {}};
    if (coding.k > 0) tiff.group3Options |= GROUP3OPT_2DENCODING;
    return tiff;
  }
  // Data declared with end-of-line codes is never taken for a coding
  // without them: its first code is damaged.
  if (coding.endOfLine) {
    RaiseBadImage(kSource, kFormat, "the data does not begin with the end-of-line code its parameters declare");
  }
  // Without end-of-line codes only one-dimensional rows have a mode: the
  // modified Huffman one, its rows byte-aligned or not.
  if (coding.k > 0) return Unread("two-dimensional Group 3 without end-of-line codes");
  return TiffCoding{COMPRESSION_CCITTRLE, 0,
                    FAXMODE_NORTC | FAXMODE_NOEOL | (coding.encodedByteAlign ? FAXMODE_BYTEALIGN : 0), {}};
}

// A little-endian TIFF of one page, one strip: the data.
class OneStripTiff {
 public:
  void Add(uint16_t tag, uint16_t type, uint32_t value) {
    entries_.push_back({tag, type, value});
  }
  std::vector<uint8_t> Bytes(std::span<const uint8_t> data) {
    std::vector<uint8_t> out = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const auto dataAt = static_cast<uint32_t>(8 + 2 + entries_.size() * 12 + 4);
    Put(out, static_cast<uint32_t>(entries_.size()), 2);
    for (const Entry& e : entries_) {
      Put(out, e.tag, 2);
      Put(out, e.type, 2);
      Put(out, 1, 4);
      Put(out, e.tag == TIFFTAG_STRIPOFFSETS ? dataAt : e.value, 4);
    }
    Put(out, 0, 4);  // no next page
    out.insert(out.end(), data.begin(), data.end());
    return out;
  }

 private:
  struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t value;
  };
  static void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  std::vector<Entry> entries_;  // in the order of their tags
};

}  // namespace

std::string CheckFaxData(std::span<const uint8_t> data, const FaxCoding& coding) {
  CheckDimensions(kSource, kFormat, coding.columns, coding.rows);
  if (data.size() > UINT32_MAX - 1024) RaiseImageBound(kSource, kFormat, "its data is larger than a TIFF holds");
  const TiffCoding tiff = CodingOf(data, coding);
  if (!tiff.unread.empty()) return tiff.unread;
  const auto columns = static_cast<uint32_t>(coding.columns);
  const auto rows = static_cast<uint32_t>(coding.rows);
  OneStripTiff page;
  page.Add(TIFFTAG_IMAGEWIDTH, TIFF_LONG, columns);
  page.Add(TIFFTAG_IMAGELENGTH, TIFF_LONG, rows);
  page.Add(TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 1);
  page.Add(TIFFTAG_COMPRESSION, TIFF_SHORT, tiff.compression);
  page.Add(TIFFTAG_PHOTOMETRIC, TIFF_SHORT, PHOTOMETRIC_MINISWHITE);
  page.Add(TIFFTAG_FILLORDER, TIFF_SHORT, FILLORDER_MSB2LSB);
  page.Add(TIFFTAG_STRIPOFFSETS, TIFF_LONG, 0);
  page.Add(TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 1);
  page.Add(TIFFTAG_ROWSPERSTRIP, TIFF_LONG, rows);
  page.Add(TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, static_cast<uint32_t>(data.size()));
  if (tiff.compression == COMPRESSION_CCITTFAX3) page.Add(TIFFTAG_GROUP3OPTIONS, TIFF_LONG, tiff.group3Options);
  if (tiff.compression == COMPRESSION_CCITTFAX4) page.Add(TIFFTAG_GROUP4OPTIONS, TIFF_LONG, 0);
  const bool twoDimensional =
      tiff.compression == COMPRESSION_CCITTFAX4 || (tiff.group3Options & GROUP3OPT_2DENCODING) != 0;
  RowRuns state;
  const RowRunsScope scope(&state);
  detail::CheckOnePage(page.Bytes(data), kFormat, [&](TIFF* t, detail::TiffSource& src) {
    // Reading the directory set the mode its compression implies.
    if (tiff.faxMode && TIFFSetField(t, TIFFTAG_FAXMODE, *tiff.faxMode) != 1) {
      detail::RaiseTiff(src, "cannot set the fax mode");
    }
    if (twoDimensional) {
      state.src = &src;
      TIFFSetField(t, TIFFTAG_FAXFILLFUNC, &CheckRowRuns);
    }
  });
  return {};
}

}  // namespace img
