// A JPEG's scan data damaged by a flipped bit, as a download gives it:
// every copy the reference reader reports is refused, as a file of its
// own, inside a TIFF and as an old-style TIFF's embedded stream. The
// reference reads as djpeg does, in pieces, so libjpeg-turbo takes its
// checked Huffman path and reports every bad code; handed the file in one
// buffer it takes its fast path, which reads some bad codes silently.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <csetjmp>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

// After <cstdio>: jpeglib.h uses size_t and FILE without declaring them.
#include <jpeglib.h>
#include <jerror.h>

#include "platform/image/codecs.h"
#include "platform/image/decode.h"
#include "platform/image/image_error.h"
#include "platform/pdf/whole_file.h"
#include "tests/media/media_fixtures.h"
#include "tests/media/pdf_bytes.h"
#include "tests/support/com_error.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ErrorNumberOf;

img::Bitmap Detailed(int width, int height, int channels) {
  return mediatest::MakeBitmap(width, height, channels, [](int x, int y, int c) {
    return static_cast<uint8_t>((x * 3 + y * 5 + c * 70) % 256 ^ ((x / 9 + y / 7) % 2) * 90);
  });
}

struct Encoding {
  bool progressive = false;
  int restartRows = 0;  // a restart marker every so many MCU rows; 0: none
  bool cmyk = false;    // four components, Adobe's inverted CMYK
  bool arithmetic = false;
  bool optimised = false;  // Huffman tables made for the picture (cjpeg -optimize, ImageMagick, Pillow)
};

std::vector<uint8_t> Encode(const img::Bitmap& picture, const Encoding& how) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  const int components = how.cmyk ? 4 : picture.channels;
  cinfo.image_width = static_cast<JDIMENSION>(picture.width);
  cinfo.image_height = static_cast<JDIMENSION>(picture.height);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  cinfo.restart_in_rows = how.restartRows;
  cinfo.arith_code = how.arithmetic ? TRUE : FALSE;
  cinfo.optimize_coding = how.optimised ? TRUE : FALSE;
  if (how.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(picture.width) * components);
  JSAMPROW rows[1] = {row.data()};
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint8_t* in = picture.Row(static_cast<int>(cinfo.next_scanline));
    for (int x = 0; x < picture.width; ++x) {
      for (int c = 0; c < components; ++c) {
        row[static_cast<std::size_t>(x * components + c)] = in[x * picture.channels + c % picture.channels];
      }
    }
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> jpeg(out, out + size);
  std::free(out);
  return jpeg;
}

// What a reader of the JPEG reports: libjpeg's first error, or its first
// warning; none: empty.
struct Report {
  int code = -1;
  long stray = 0;     // JWRN_EXTRANEOUS_DATA: how many bytes
  int marker = 0;     // and before which marker
  std::string text;   // as libjpeg words it
  bool Any() const { return code >= 0; }
};

struct Reader {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  Report report;
  jpeg_source_mgr source;
  const std::vector<uint8_t>* bytes;
  std::size_t pos;
  std::size_t piece;  // bytes handed over at a time; 0: all at once
};

void Note(j_common_ptr cinfo) {
  auto* r = reinterpret_cast<Reader*>(cinfo->err);
  if (r->report.Any()) return;
  r->report.code = cinfo->err->msg_code;
  r->report.stray = cinfo->err->msg_parm.i[0];
  r->report.marker = cinfo->err->msg_parm.i[1];
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  r->report.text = text;
}

void Fail(j_common_ptr cinfo) {
  Note(cinfo);
  std::longjmp(reinterpret_cast<Reader*>(cinfo->err)->jump, 1);
}

void Emit(j_common_ptr cinfo, int level) {
  if (level < 0) Note(cinfo);
}

void Init(j_decompress_ptr) {}
void Term(j_decompress_ptr) {}

boolean Fill(j_decompress_ptr cinfo) {
  auto* r = reinterpret_cast<Reader*>(cinfo->err);
  static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
  if (r->pos >= r->bytes->size()) {
    WARNMS(cinfo, JWRN_JPEG_EOF);
    cinfo->src->next_input_byte = kEnd;
    cinfo->src->bytes_in_buffer = 2;
    return TRUE;
  }
  const std::size_t left = r->bytes->size() - r->pos;
  const std::size_t n = r->piece == 0 ? left : std::min(r->piece, left);
  cinfo->src->next_input_byte = r->bytes->data() + r->pos;
  cinfo->src->bytes_in_buffer = n;
  r->pos += n;
  return TRUE;
}

void Skip(j_decompress_ptr cinfo, long count) {
  while (count > static_cast<long>(cinfo->src->bytes_in_buffer)) {
    count -= static_cast<long>(cinfo->src->bytes_in_buffer);
    Fill(cinfo);
  }
  cinfo->src->next_input_byte += count;
  cinfo->src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

bool DecodeAll(jpeg_decompress_struct* cinfo, Reader* r) {
  if (setjmp(r->jump)) return false;
  jpeg_read_header(cinfo, TRUE);
  jpeg_start_decompress(cinfo);
  JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                               cinfo->output_width * cinfo->output_components, 1);
  while (cinfo->output_scanline < cinfo->output_height) jpeg_read_scanlines(cinfo, row, 1);
  jpeg_finish_decompress(cinfo);
  return true;
}

// The first report of libjpeg decoding the JPEG whole, handed piece bytes
// at a time (djpeg reads its file 4096 at a time; a few dozen keep every
// MCU on the checked path), or all at once.
Report ReportOf(const std::vector<uint8_t>& jpeg, std::size_t piece) {
  Reader r{};
  jpeg_std_error(&r.pub);
  r.pub.error_exit = Fail;
  r.pub.emit_message = Emit;
  r.bytes = &jpeg;
  r.piece = piece;
  r.source.init_source = Init;
  r.source.fill_input_buffer = Fill;
  r.source.skip_input_data = Skip;
  r.source.resync_to_restart = jpeg_resync_to_restart;
  r.source.term_source = Term;
  jpeg_decompress_struct cinfo{};
  cinfo.err = &r.pub;
  jpeg_create_decompress(&cinfo);
  cinfo.src = &r.source;
  DecodeAll(&cinfo, &r);
  jpeg_destroy_decompress(&cinfo);
  return r.report;
}

constexpr std::size_t kPiece = 64;
constexpr uint8_t kStartOfScan[] = {0xFF, 0xDA};
constexpr uint8_t kRestart2[] = {0xFF, JPEG_RST0 + 2};

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, std::size_t at, std::size_t size) {
  return {bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + size)};
}

struct Tally {
  int reported = 0;
};

using JpegOf = std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)>;

// The JPEG at [at, at + size) of a file.
JpegOf PartAt(std::size_t at, std::size_t size) {
  return [=](const std::vector<uint8_t>& file) { return Slice(file, at, size); };
}

// Seeded one-byte flips in the scan data [from, to) of file, whose JPEG
// (jpegOf: the file itself, the part of it that is one, or a TIFF's tables
// and tile made one) the reference reads: a copy it reports is refused, a
// copy it reads clean is claimed.
Tally ExpectFlipsJudgedAsReported(const std::vector<uint8_t>& file, const JpegOf& jpegOf, std::size_t from,
                                  std::size_t to, int flips) {
  std::mt19937 random(97);
  Tally tally;
  for (int i = 0; i < flips; ++i) {
    std::vector<uint8_t> bytes = file;
    const std::size_t at = from + random() % (to - from);
    bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8));
    const std::vector<uint8_t> jpeg = jpegOf(bytes);
    const Report report = ReportOf(jpeg, kPiece);
    SCOPED_TRACE("byte " + std::to_string(at) + ", libjpeg's message " + std::to_string(report.code));
    const int verdict = ErrorNumberOf([&] { img::ReadWholeImage(bytes, 5000); });
    if (!report.Any()) {
      EXPECT_EQ(verdict, 0);
      continue;
    }
    ++tally.reported;
    EXPECT_EQ(verdict, img::kErrImageData);
  }
  return tally;
}

// A bit flipped in a JPEG with restart markers or in a progressive one
// left tens of stray bytes before a restart, scan or end marker, and up to
// 64 passed. Each copy the reference reader reports is refused; the clean
// copies and the files whole are claimed.
TEST(JpegDamage, EveryFlipTheReferenceReportsRefusesTheFile) {
  const img::Bitmap colour = Detailed(320, 240, 3);
  const struct {
    const char* name;
    std::vector<uint8_t> jpeg;
  } cases[] = {
      {"baseline colour", Encode(colour, {})},
      {"baseline Adobe CMYK", Encode(colour, {.cmyk = true})},
      {"restart markers", Encode(colour, {.restartRows = 1})},
      {"progressive", Encode(colour, {.progressive = true})},
      {"arithmetic", Encode(colour, {.arithmetic = true})},
      {"progressive arithmetic", Encode(colour, {.progressive = true, .arithmetic = true})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(ReportOf(c.jpeg, kPiece).Any());
    EXPECT_EQ(img::ReadWholeImage(c.jpeg, 5000), 1);
    img::CheckWholeJpeg(c.jpeg);
    const Tally tally =
        ExpectFlipsJudgedAsReported(c.jpeg, PartAt(0, c.jpeg.size()), mediatest::ScanDataAt(c.jpeg), c.jpeg.size() - 2, 120);
    EXPECT_GT(tally.reported, 0);
  }
}

// Twenty-four 1 bits (0xFF 0x00 stuffed thrice) are no code of any table
// libjpeg builds. Inside a baseline JPEG's scan, far from its end, the
// fast path handed the whole file reads them as a zero and says nothing
// (one picture with 80 % of its rows in wrong colours was claimed); read
// in pieces it is "bad Huffman code". Refused, in grey, colour and CMYK.
TEST(JpegDamage, ABadHuffmanCodeTheFastPathReadsSilentlyIsRefused) {
  const img::Bitmap colour = Detailed(640, 480, 3);
  for (const std::vector<uint8_t>& whole :
       {Encode(Detailed(640, 480, 1), {}), Encode(colour, {}), Encode(colour, {.cmyk = true})}) {
    std::vector<uint8_t> jpeg = whole;
    const std::size_t data = mediatest::ScanDataAt(jpeg);
    std::size_t at = data + (jpeg.size() - data) / 3;
    while (jpeg[at - 1] == 0xFF) ++at;  // not inside a stuffed byte
    for (std::size_t i = 0; i < 6; i += 2) {
      jpeg[at + i] = 0xFF;
      jpeg[at + i + 1] = 0x00;
    }
    EXPECT_EQ(ReportOf(jpeg, kPiece).code, JWRN_HUFF_BAD_CODE);
    EXPECT_NE(ReportOf(jpeg, 0).code, JWRN_HUFF_BAD_CODE);
    EXPECT_EQ(ErrorNumberOf([&] { img::ReadWholeImage(jpeg, 5000); }), img::kErrImageData);
    const com::ComError error = testsupport::ErrorOf([&] { img::CheckWholeJpeg(jpeg); });
    EXPECT_EQ(error.Description(), "JPEG image could not be decoded: Corrupt JPEG data: bad Huffman code");
  }
}

// A TIFF's JPEG page (each strip a whole JPEG, handed to libjpeg by
// libtiff in one buffer), a byte of its first strip flipped.
TEST(JpegDamage, EveryFlipInATiffStripTheReferenceReportsRefusesThePage) {
  testsupport::TempDir dir;
  for (const int channels : {1, 3}) {
    SCOPED_TRACE(channels == 1 ? "grey" : "colour");
    mediatest::WriteTiff(dir / "page.tif", {Detailed(320, 400, channels)}, mediatest::TiffKind::Jpeg, 300);
    const std::vector<uint8_t> whole = mediatest::ReadBytes(dir / "page.tif");
    TIFF* t = TIFFOpen((dir / "page.tif").c_str(), "r");
    const auto at = static_cast<std::size_t>(TIFFGetStrileOffset(t, 0));
    const auto size = static_cast<std::size_t>(TIFFGetStrileByteCount(t, 0));
    TIFFClose(t);
    const std::vector<uint8_t> strip = Slice(whole, at, size);
    ASSERT_FALSE(ReportOf(strip, kPiece).Any());
    EXPECT_EQ(img::ReadWholeImage(whole, 5000), 1);
    const Tally tally =
        ExpectFlipsJudgedAsReported(whole, PartAt(at, size), at + mediatest::ScanDataAt(strip), at + size - 2, 120);
    EXPECT_GT(tally.reported, 0);
  }
}

// A YCbCr page in JPEG tiles as libtiff writes them: the tables once, in
// JPEGTables, each tile an abbreviated JPEG without them. libtiff hands a
// tile to libjpeg in one buffer, on its fast path.
TEST(JpegDamage, EveryFlipInATileTheReferenceReportsRefusesThePage) {
  testsupport::TempDir dir;
  const img::Bitmap picture = Detailed(256, 256, 3);
  const std::string path = dir / "tiles.tif";
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 256);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 256);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
  TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  TIFFSetField(tif, TIFFTAG_TILEWIDTH, 128);
  TIFFSetField(tif, TIFFTAG_TILELENGTH, 128);
  std::vector<uint8_t> tile(static_cast<std::size_t>(TIFFTileSize(tif)));
  for (ttile_t t = 0; t < TIFFNumberOfTiles(tif); ++t) {
    const int left = static_cast<int>(t % 2) * 128;
    const int top = static_cast<int>(t / 2) * 128;
    for (int y = 0; y < 128; ++y) std::copy_n(picture.Row(top + y) + left * 3, 128 * 3, tile.data() + y * 128 * 3);
    TIFFWriteEncodedTile(tif, t, tile.data(), static_cast<tmsize_t>(tile.size()));
  }
  TIFFClose(tif);
  const std::vector<uint8_t> whole = mediatest::ReadBytes(path);
  tif = TIFFOpen(path.c_str(), "r");
  uint32_t tablesSize = 0;
  const void* tables = nullptr;
  ASSERT_EQ(TIFFGetField(tif, TIFFTAG_JPEGTABLES, &tablesSize, &tables), 1);
  const std::vector<uint8_t> tableBytes(static_cast<const uint8_t*>(tables),
                                        static_cast<const uint8_t*>(tables) + tablesSize);
  const auto at = static_cast<std::size_t>(TIFFGetStrileOffset(tif, 1));
  const auto size = static_cast<std::size_t>(TIFFGetStrileByteCount(tif, 1));
  TIFFClose(tif);
  // The tables without their end marker, then the tile without its start.
  const JpegOf tablesAndTile = [&](const std::vector<uint8_t>& file) {
    std::vector<uint8_t> jpeg(tableBytes.begin(), tableBytes.end() - 2);
    jpeg.insert(jpeg.end(), file.begin() + static_cast<std::ptrdiff_t>(at + 2),
                file.begin() + static_cast<std::ptrdiff_t>(at + size));
    return jpeg;
  };
  ASSERT_FALSE(ReportOf(tablesAndTile(whole), kPiece).Any());
  EXPECT_EQ(img::ReadWholeImage(whole, 5000), 1);
  const std::size_t data = at + mediatest::ScanDataAt(Slice(whole, at, size));
  const Tally tally = ExpectFlipsJudgedAsReported(whole, tablesAndTile, data, at + size - 2, 120);
  EXPECT_GT(tally.reported, 0);
}

// An old-style JPEG page whose JPEGInterchangeFormat and its length mark
// out the whole JPEG, its strip the scan data inside it: libtiff's codec
// reads no further than the rows it needs and missed most flips.
TEST(JpegDamage, AnOldStyleJpegStreamIsJudgedAsAJpegFile) {
  const img::Bitmap picture = Detailed(320, 240, 3);
  const std::vector<uint8_t> jpeg = Encode(picture, {});
  const std::size_t data = mediatest::ScanDataAt(jpeg);
  mediatest::HandTiff tiff;
  const uint32_t stream = tiff.Put(jpeg);
  tiff.AddPage({
      {TIFFTAG_IMAGEWIDTH, TIFF_LONG, {320}},
      {TIFFTAG_IMAGELENGTH, TIFF_LONG, {240}},
      {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, {8, 8, 8}},
      {TIFFTAG_COMPRESSION, TIFF_SHORT, {COMPRESSION_OJPEG}},
      {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, {PHOTOMETRIC_YCBCR}},
      {TIFFTAG_STRIPOFFSETS, TIFF_LONG, {stream + static_cast<uint32_t>(data)}},
      {TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, {3}},
      {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, {240}},
      {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, {static_cast<uint32_t>(jpeg.size() - data)}},
      {TIFFTAG_JPEGPROC, TIFF_SHORT, {JPEGPROC_BASELINE}},
      {TIFFTAG_JPEGIFOFFSET, TIFF_LONG, {stream}},
      {TIFFTAG_JPEGIFBYTECOUNT, TIFF_LONG, {static_cast<uint32_t>(jpeg.size())}},
      {TIFFTAG_YCBCRSUBSAMPLING, TIFF_SHORT, {2, 2}},
  });
  const std::vector<uint8_t>& whole = tiff.Bytes();
  EXPECT_EQ(testsupport::ErrorOf([&] { EXPECT_EQ(img::ReadWholeImage(whole, 5000), 1); }).Description(), "");
  testing::internal::CaptureStderr();
  const Tally tally =
      ExpectFlipsJudgedAsReported(whole, PartAt(stream, jpeg.size()), stream + data, stream + jpeg.size() - 2, 60);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_GT(tally.reported, 0);
}

// The bytes with extra inserted before the first marker at or after from
// that is not a byte of data (0xFF 0x00) nor a fill byte.
std::vector<uint8_t> InsertBeforeMarker(const std::vector<uint8_t>& jpeg, std::size_t from, int marker,
                                        const std::vector<uint8_t>& extra) {
  for (std::size_t at = from; at + 1 < jpeg.size(); ++at) {
    if (jpeg[at] != 0xFF) continue;
    const int next = jpeg[at + 1];
    if (next == 0x00 || next == 0xFF) continue;
    if (marker >= 0 && next != marker) continue;
    std::vector<uint8_t> out = jpeg;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), extra.begin(), extra.end());
    return out;
  }
  ADD_FAILURE() << "no marker " << marker;
  return jpeg;
}

// Stray bytes after scan data are refused wherever libjpeg counts them,
// before the end marker as before a restart or a later scan's marker: the
// seven a writer was once allowed are counted (libjpeg reads a few bytes
// ahead into its bit buffer and counts only those past it, as djpeg says
// them). A writer's one junk byte before the end marker (0x7f, as photos
// of the ImageNet collection end their data) is never counted and passes,
// in a file of its own and in a TIFF's strip alike.
TEST(JpegDamage, StrayBytesAfterScanDataAreRefusedWhereLibjpegCountsThem) {
  const img::Bitmap grey = Detailed(160, 120, 1);
  const std::vector<uint8_t> restarts = Encode(grey, {.restartRows = 1});
  const std::vector<uint8_t> progressive = Encode(grey, {.progressive = true});
  const std::size_t restartData = mediatest::ScanDataAt(restarts);
  const std::size_t firstScan = mediatest::ScanDataAt(progressive);
  const struct {
    const char* name;
    std::vector<uint8_t> jpeg;
    bool refused;
  } cases[] = {
      {"one junk byte before the end", InsertBeforeMarker(restarts, restartData, JPEG_EOI, {0x7f}), false},
      {"seven zeros before the end", InsertBeforeMarker(restarts, restartData, JPEG_EOI, std::vector<uint8_t>(7, 0)),
       true},
      {"forty bytes before the end",
       InsertBeforeMarker(restarts, restartData, JPEG_EOI, std::vector<uint8_t>(40, 0x55)), true},
      {"one byte before a restart marker", InsertBeforeMarker(restarts, restartData, JPEG_RST0 + 1, {0x7f}), true},
      {"twenty bytes before the second scan",
       InsertBeforeMarker(progressive, firstScan, -1, std::vector<uint8_t>(20, 0x12)), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Report report = ReportOf(c.jpeg, kPiece);
    EXPECT_EQ(report.Any(), c.refused);
    if (report.Any()) {
      EXPECT_EQ(report.code, JWRN_EXTRANEOUS_DATA);
    }
    EXPECT_EQ(ErrorNumberOf([&] { img::ReadWholeImage(c.jpeg, 5000); }), c.refused ? img::kErrImageData : 0);
    EXPECT_EQ(testsupport::ErrorOf([&] { img::CheckWholeJpeg(c.jpeg); }).Description(),
              c.refused ? "JPEG image could not be decoded: " + report.text : "");
    // The same JPEG as a grey TIFF page's one strip.
    mediatest::HandTiff tiff;
    const uint32_t strip = tiff.Put(c.jpeg);
    tiff.AddPage({
        {TIFFTAG_IMAGEWIDTH, TIFF_LONG, {160}},
        {TIFFTAG_IMAGELENGTH, TIFF_LONG, {120}},
        {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, {8}},
        {TIFFTAG_COMPRESSION, TIFF_SHORT, {COMPRESSION_JPEG}},
        {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, {PHOTOMETRIC_MINISBLACK}},
        {TIFFTAG_STRIPOFFSETS, TIFF_LONG, {strip}},
        {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, {120}},
        {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, {static_cast<uint32_t>(c.jpeg.size())}},
    });
    EXPECT_EQ(ErrorNumberOf([&] { img::ReadWholeImage(tiff.Bytes(), 5000); }), c.refused ? img::kErrImageData : 0);
  }
}

// The bytes' verdict, whatever the check hands libjpeg at a time. Handed
// 512 bytes a block or more (djpeg reads 4096 at a time; a whole file in
// one buffer), libjpeg-turbo's fast Huffman path reads ahead into its bit
// buffer by another count than its checked path and hides another number
// of stray bytes before the end marker: one byte there was claimed read
// whole and refused read in pieces, and a bad code inside a scan read as
// stray bytes. One to eight bytes put before the end marker, inside the
// scan and after a restart marker, in pictures whose scans end at
// different bits: each copy is judged alike at every read size, and every
// copy libjpeg's checked path says has stray bytes before the end marker
// is refused, naming them, at every size.
TEST(JpegDamage, StrayBytesAreJudgedAlikeWhateverTheReadSize) {
  const img::Bitmap colour = Detailed(320, 240, 3);
  const std::vector<uint8_t> pictures[] = {
      Encode(colour, {}),
      Encode(colour, {.optimised = true}),
      Encode(Detailed(200, 150, 1), {}),
      Encode(Detailed(640, 480, 1), {}),
      Encode(Detailed(333, 211, 1), {}),
      Encode(Detailed(720, 200, 1), {}),
  };
  const std::vector<uint8_t> restarts = Encode(Detailed(200, 150, 1), {.restartRows = 1});
  const std::size_t restartData = mediatest::ScanDataAt(restarts);
  const std::size_t secondRestart = static_cast<std::size_t>(
      std::search(restarts.begin(), restarts.end(), std::begin(kRestart2), std::end(kRestart2)) - restarts.begin());
  const std::size_t pieces[] = {1, 7, 64, 256, 4096, 0};  // 0: the whole file at once
  // The JPEG with extra put at byte at.
  const auto inserted = [](const std::vector<uint8_t>& jpeg, std::size_t at, const std::vector<uint8_t>& extra) {
    std::vector<uint8_t> out = jpeg;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), extra.begin(), extra.end());
    return out;
  };
  int strayBeforeTheEnd = 0;
  for (std::size_t n = 1; n <= 8; ++n) {
    for (const uint8_t fill : {uint8_t{0x00}, uint8_t{0x55}, uint8_t{0x7f}, uint8_t{0xa3}}) {
      const std::vector<uint8_t> extra(n, fill);
      std::vector<std::pair<std::string, std::vector<uint8_t>>> copies = {
          {"restart markers, before the end marker", InsertBeforeMarker(restarts, restartData, JPEG_EOI, extra)},
          {"after a restart marker", inserted(restarts, secondRestart + 2, extra)},
      };
      for (std::size_t p = 0; p < std::size(pictures); ++p) {
        const std::vector<uint8_t>& jpeg = pictures[p];
        const std::size_t data = mediatest::ScanDataAt(jpeg);
        std::size_t middle = data + (jpeg.size() - data) / 2;
        while (jpeg[middle - 1] == 0xFF) ++middle;  // not inside a stuffed byte
        copies.emplace_back("picture " + std::to_string(p) + ", before the end marker",
                            InsertBeforeMarker(jpeg, data, JPEG_EOI, extra));
        copies.emplace_back("picture " + std::to_string(p) + ", inside the scan", inserted(jpeg, middle, extra));
      }
      for (const auto& [where, jpeg] : copies) {
        SCOPED_TRACE(std::to_string(n) + " bytes of " + std::to_string(fill) + ", " + where);
        const Report report = ReportOf(jpeg, kPiece);
        const bool strayAtTheEnd = report.code == JWRN_EXTRANEOUS_DATA && report.marker == JPEG_EOI;
        strayBeforeTheEnd += strayAtTheEnd ? 1 : 0;
        std::string first;
        for (const std::size_t piece : pieces) {
          SCOPED_TRACE("read " + std::to_string(piece) + " bytes at a time");
          const std::string verdict = testsupport::ErrorOf([&] {
            img::detail::CheckJpeg(jpeg, {}, {}, "JPEG", nullptr, piece == 0 ? jpeg.size() : piece);
          }).Description();
          if (piece == pieces[0]) first = verdict;
          EXPECT_EQ(verdict, first);
          if (strayAtTheEnd) {
            EXPECT_EQ(verdict, "JPEG image could not be decoded: " + report.text);
          }
        }
      }
    }
  }
  EXPECT_GT(strayBeforeTheEnd, 0);
}

// A grey TIFF page of width x height pixels, rowsPerStrip rows a strip,
// whose strips are the JPEGs given, as a hand-made writer lays them out;
// samples > 1 declares RGB.
std::vector<uint8_t> JpegPage(uint32_t width, uint32_t height, uint32_t rowsPerStrip,
                              const std::vector<std::vector<uint8_t>>& strips, uint32_t samples = 1,
                              uint32_t lastCount = 0) {
  mediatest::HandTiff tiff;
  std::vector<uint32_t> offsets;
  std::vector<uint32_t> counts;
  for (const std::vector<uint8_t>& strip : strips) {
    offsets.push_back(tiff.Put(strip));
    counts.push_back(static_cast<uint32_t>(strip.size()));
  }
  if (lastCount != 0) counts.back() = lastCount;
  tiff.AddPage({
      {TIFFTAG_IMAGEWIDTH, TIFF_LONG, {width}},
      {TIFFTAG_IMAGELENGTH, TIFF_LONG, {height}},
      {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, std::vector<uint32_t>(samples, 8)},
      {TIFFTAG_COMPRESSION, TIFF_SHORT, {COMPRESSION_JPEG}},
      {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, {samples == 1 ? uint32_t{PHOTOMETRIC_MINISBLACK} : uint32_t{PHOTOMETRIC_RGB}}},
      {TIFFTAG_STRIPOFFSETS, TIFF_LONG, offsets},
      {TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, {samples}},
      {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, {rowsPerStrip}},
      {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, counts},
  });
  return tiff.Bytes();
}

// The JPEG with the entropy-coded data after its last restart marker
// taken out: its last MCU row is missing.
std::vector<uint8_t> LastRestartIntervalCut(const std::vector<uint8_t>& jpeg) {
  std::size_t last = 0;
  for (std::size_t at = mediatest::ScanDataAt(jpeg); at + 1 < jpeg.size(); ++at) {
    if (jpeg[at] == 0xFF && jpeg[at + 1] >= JPEG_RST0 && jpeg[at + 1] <= JPEG_RST0 + 7) last = at;
  }
  EXPECT_NE(last, 0u);
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(last + 2));
  out.insert(out.end(), {0xFF, JPEG_EOI});
  return out;
}

// A JPEG page's strips are decoded once, by the JPEG check, not by
// libtiff's codec besides: each must still be what that codec takes, of
// the strip's size (the last strip as many rows as are left, or padded up
// to a full strip as some writers make it), the page's samples and bits,
// sequential, there and inside the file. Refused with the reason
// otherwise; so is damage in a padded strip's rows past the page's end.
TEST(JpegDamage, AJpegStripIsHeldToThePagesShape) {
  const img::Bitmap grey = Detailed(160, 120, 1);
  const auto rows = [&](int from, int count) {
    return mediatest::MakeBitmap(160, count, 1, [&](int x, int y, int) { return grey.Row((from + y) % 120)[x]; });
  };
  const img::Bitmap top = rows(0, 64);
  const img::Bitmap rest = rows(64, 56);
  const std::vector<uint8_t> whole = Encode(grey, {});
  // The last strip of 64 rows: 56 of the page, 8 of padding, the last MCU row.
  const std::vector<uint8_t> padded = Encode(rows(64, 64), {.restartRows = 1});
  const struct {
    const char* name;
    std::vector<uint8_t> tiff;
    std::string reason;  // empty: claimed
  } cases[] = {
      {"one strip", JpegPage(160, 120, 120, {whole}), ""},
      {"two strips, the last shorter", JpegPage(160, 120, 64, {Encode(top, {}), Encode(rest, {})}), ""},
      {"two strips, the last padded to a full strip", JpegPage(160, 120, 64, {Encode(top, {}), padded}), ""},
      {"two strips, the last past a full strip", JpegPage(160, 120, 64, {Encode(top, {}), Encode(rows(64, 72), {})}),
       "a JPEG strip or tile of 160 x 72 pixels where the page has 160 x 56"},
      {"two strips, the last padded, its padding cut",
       JpegPage(160, 120, 64, {Encode(top, {}), LastRestartIntervalCut(padded)}), "premature end of data segment"},
      {"an optimised strip", JpegPage(160, 120, 120, {Encode(grey, {.optimised = true})}), ""},
      {"a strip of fewer rows than the page", JpegPage(160, 128, 128, {whole}),
       "a JPEG strip or tile of 160 x 120 pixels where the page has 160 x 128"},
      {"a last strip of more rows than are left", JpegPage(160, 112, 112, {whole}),
       "a JPEG strip or tile of 160 x 120 pixels where the page has 160 x 112"},
      {"a grey strip on a colour page", JpegPage(160, 120, 120, {whole}, 3),
       "a JPEG strip or tile of 1 components where the page has 3"},
      {"a progressive strip", JpegPage(160, 120, 120, {Encode(grey, {.progressive = true})}),
       "a progressive JPEG strip or tile, which JPEG in TIFF does not allow"},
      {"a strip running past the end of the file",
       JpegPage(160, 120, 120, {whole}, 1, static_cast<uint32_t>(whole.size()) + 4000),
       "strip 0 runs past the end of the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const com::ComError error = testsupport::ErrorOf([&] { img::ReadWholeImage(c.tiff, 5000); });
    if (c.reason.empty()) {
      EXPECT_EQ(error.Description(), "");
    } else {
      EXPECT_EQ(error.Number(), img::kErrImageData);
      EXPECT_NE(error.Description().find(c.reason), std::string::npos) << error.Description();
    }
  }
}

// A one-page PDF showing the JPEG as a DCTDecode picture, as img2pdf
// writes one.
std::vector<uint8_t> PdfShowing(const std::vector<uint8_t>& jpeg, int width, int height) {
  pdfbytes::Document d;
  d.Loose("<< /Type /Catalog /Pages 2 0 R >>");
  d.Loose("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Loose("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " + std::to_string(height) +
          "] /Contents 4 0 R /Resources << /XObject << /Im 5 0 R >> >> >>");
  d.Loose(pdfbytes::Stream("", "q " + std::to_string(width) + " 0 0 " + std::to_string(height) + " 0 0 cm /Im Do Q\n"));
  d.Loose(pdfbytes::Stream("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                               std::to_string(height) +
                               " /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode",
                           std::string(jpeg.begin(), jpeg.end())));
  const std::string bytes = d.Bytes();
  return {bytes.begin(), bytes.end()};
}

// Where needle's bytes first stand in haystack.
std::size_t Find(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle) {
  const auto at = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end());
  EXPECT_NE(at, haystack.end());
  return static_cast<std::size_t>(at - haystack.begin());
}

// A progressive JPEG whose first scan comes twice, as a download that
// repeated a block of bytes: libjpeg reads the coefficients again and
// warns of an inconsistent progression; refused naming it.
TEST(JpegDamage, AnInconsistentProgressionIsRefused) {
  const std::vector<uint8_t> progressive = Encode(Detailed(160, 120, 3), {.progressive = true});
  const std::size_t data = mediatest::ScanDataAt(progressive);
  const std::size_t scan = static_cast<std::size_t>(
      std::find_end(progressive.begin(), progressive.begin() + static_cast<std::ptrdiff_t>(data),
                    std::begin(kStartOfScan), std::end(kStartOfScan)) -
      progressive.begin());
  // The first scan: its header and its data, up to the next marker.
  std::size_t end = data;
  while (!(progressive[end] == 0xFF && progressive[end + 1] != 0x00 && progressive[end + 1] != 0xFF)) ++end;
  std::vector<uint8_t> twice = progressive;
  twice.insert(twice.begin() + static_cast<std::ptrdiff_t>(end), progressive.begin() + static_cast<std::ptrdiff_t>(scan),
               progressive.begin() + static_cast<std::ptrdiff_t>(end));
  const Report report = ReportOf(twice, kPiece);
  EXPECT_EQ(report.code, JWRN_BOGUS_PROGRESSION);
  EXPECT_EQ(testsupport::ErrorOf([&] { img::CheckWholeJpeg(twice); }).Description(),
            "JPEG image could not be decoded: " + report.text);
  EXPECT_EQ(ErrorNumberOf([&] { img::ReadWholeImage(twice, 5000); }), img::kErrImageData);
}

// With Huffman tables made for the picture (ImageMagick's default, cjpeg
// -optimize, Pillow's optimize=True, libtiff's JPEG strips) every bit
// pattern decodes: a run of zeros late in a scan shows only as bytes left
// over before the end marker, often fewer than eight, which a writer's
// allowance once let through (one copy of every ten or so, the log itself
// saying "Corrupt JPEG data"). Each copy the reference decoder
// reports is refused naming its warning, as a file of its own, as a PDF's
// DCTDecode picture and as a TIFF's JPEG strip; a copy it reads clean is
// claimed, and the files whole are.
TEST(JpegDamage, AZeroedRunInAnOptimisedScanIsRefusedWhereverTheJpegIs) {
  testsupport::TempDir dir;
  const img::Bitmap colour = Detailed(320, 240, 3);
  const std::vector<uint8_t> optimised = Encode(colour, {.optimised = true});
  mediatest::WriteTiff(dir / "strip.tif", {colour}, mediatest::TiffKind::Jpeg, 300);
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    std::vector<uint8_t> jpeg;  // as it stands in the file
    bool pdf;
  } cases[] = {
      {"a JPEG file", optimised, optimised, false},
      {"a DCTDecode picture in a PDF", PdfShowing(optimised, 320, 240), optimised, true},
      {"a TIFF's JPEG strip", mediatest::ReadBytes(dir / "strip.tif"), {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t at = 0;
    std::size_t size = c.file.size();
    if (c.pdf) {
      at = Find(c.file, c.jpeg);
      size = c.jpeg.size();
    } else if (c.jpeg.empty()) {
      TIFF* t = TIFFOpen((dir / "strip.tif").c_str(), "r");
      at = static_cast<std::size_t>(TIFFGetStrileOffset(t, 0));
      size = static_cast<std::size_t>(TIFFGetStrileByteCount(t, 0));
      TIFFClose(t);
    }
    // The reason the check gives for a copy; empty: claimed.
    const auto reason = [&](const std::vector<uint8_t>& file) {
      if (c.pdf) return pdf::WholePdfFault(file, pdf::BoundsForPages(10));
      return testsupport::ErrorOf([&] { img::ReadWholeImage(file, 5000); }).Description();
    };
    const std::vector<uint8_t> jpeg = Slice(c.file, at, size);
    ASSERT_FALSE(ReportOf(jpeg, kPiece).Any());
    EXPECT_EQ(reason(c.file), "");
    const std::size_t data = at + mediatest::ScanDataAt(jpeg);
    std::mt19937 random(11);
    int reported = 0;
    int fewBeforeTheEnd = 0;  // what the allowance let through
    for (int copy = 0; copy < 100; ++copy) {
      std::vector<uint8_t> bytes = c.file;
      const std::size_t run = 2 + random() % 39;
      // Near the end of the scan the decoder runs out of blocks a few
      // bytes early; further in, the rest of the scan reads out of step.
      const std::size_t from = std::max(data, at + size - 2 - run - random() % 240);
      std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), run, 0);
      const Report report = ReportOf(Slice(bytes, at, size), kPiece);
      SCOPED_TRACE(std::to_string(run) + " zeros at " + std::to_string(from) + ": " + report.text);
      const std::string why = reason(bytes);
      if (!report.Any()) {
        EXPECT_EQ(why, "");
        continue;
      }
      ++reported;
      if (report.code == JWRN_EXTRANEOUS_DATA && report.marker == JPEG_EOI && report.stray <= 7) ++fewBeforeTheEnd;
      EXPECT_NE(why.find(report.text), std::string::npos) << why;
    }
    EXPECT_GT(reported, 0);
    EXPECT_GT(fewBeforeTheEnd, 0);
  }
}

}  // namespace
