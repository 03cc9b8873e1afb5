// Damage a decoder reports while it goes on: the fax decoder past a bad code
// word, libjpeg past a bad Huffman code, PackBits past bytes it discards,
// each giving the rest of the page as white or grey. Any such report
// refuses the page, in whatever words; the warnings known to lose nothing
// do not, and a JPEG is judged alike in a TIFF and alone.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

// After <cstdio>: jpeglib.h uses size_t and FILE without declaring them.
#include <jpeglib.h>

#include "platform/image/codec_reports.h"
#include "platform/image/decode.h"
#include "platform/image/image_error.h"
#include "platform/image/jpeg_encode.h"
#include "tests/media/media_fixtures.h"
#include "tests/support/com_error.h"
#include "tests/support/temp_dir.h"

namespace {

using mediatest::TiffKind;
using testsupport::ErrorNumberOf;

// A text-like fax page: rows of small marks, many codes a line.
img::Bitmap FaxPage(int width, int height) {
  return mediatest::MakeBitmap(width, height, 1, [](int x, int y, int) -> uint8_t {
    const bool mark = ((x / 6) * 7 + (y / 9) * 13 + (x * y) / 97) % 5 == 0;
    return mark && y % 40 < 30 && x > 40 && x < 960 ? 0 : 255;
  });
}

img::Bitmap Detailed(int width, int height, int channels) {
  return mediatest::MakeBitmap(width, height, channels, [](int x, int y, int c) {
    return static_cast<uint8_t>((x * 3 + y * 5 + c * 70) % 256 ^ ((x / 9 + y / 7) % 2) * 90);
  });
}

struct Span {
  std::size_t at = 0;
  std::size_t size = 0;
};

// Where the first page's first strip lies.
Span FirstStrip(const std::string& path) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  Span strip{static_cast<std::size_t>(TIFFGetStrileOffset(t, 0)), static_cast<std::size_t>(TIFFGetStrileByteCount(t, 0))};
  TIFFClose(t);
  return strip;
}

int Collect(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, ap);
  static_cast<std::vector<std::string>*>(user)->push_back(std::string(module ? module : "") + ": " + text);
  return 1;
}

// What libtiff and the codecs under it report, errors and warnings alike,
// while every strip of the first page is decoded as DecodeImage does.
std::vector<std::string> ReportsOf(const std::string& path) {
  std::vector<std::string> reports;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, Collect, &reports);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Collect, &reports);
  TIFF* t = TIFFOpenExt(path.c_str(), "r", options);
  TIFFOpenOptionsFree(options);
  if (t == nullptr) return reports;
  uint32_t width = 0;
  uint32_t height = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
  std::vector<uint32_t> raster(static_cast<std::size_t>(width) * height);
  TIFFReadRGBAImage(t, width, height, raster.data(), 0);
  TIFFClose(t);
  return reports;
}

// Of `flips` seeded one-byte flips in the first strip of the page: every
// one whose decoding libtiff reports (beyond what it reports of the whole
// page) is refused by the whole-file check and by the page decoder; how
// many were reported.
int ExpectReportedFlipsRefused(const testsupport::TempDir& dir, const std::vector<uint8_t>& whole, int flips) {
  const std::string path = dir / "flipped.tif";
  mediatest::WriteBytes(path, whole);
  const Span strip = FirstStrip(path);
  const std::vector<std::string> own = ReportsOf(path);
  std::mt19937 random(93);
  int reported = 0;
  for (int i = 0; i < flips; ++i) {
    std::vector<uint8_t> bytes = whole;
    const std::size_t at = strip.at + random() % strip.size;
    bytes[at] ^= static_cast<uint8_t>(1 + random() % 255);
    mediatest::WriteBytes(path, bytes);
    const std::vector<std::string> reports = ReportsOf(path);
    if (reports == own) continue;
    ++reported;
    SCOPED_TRACE("byte " + std::to_string(at) + ": " + reports.back());
    EXPECT_EQ(ErrorNumberOf([&] { img::ReadWholeImage(bytes, 5000); }), img::kErrImageData);
    EXPECT_EQ(ErrorNumberOf([&] { img::DecodeImage(bytes); }), img::kErrImageData);
  }
  return reported;
}

// A fax page with a flipped byte read as "Bad code word" or "Premature EOL"
// and given white past it, or with 512 zero bytes in its data, was claimed;
// so were JPEG and PackBits pages libjpeg or PackBits reported damaged.
// Every flip of a seeded table that libtiff reports is refused, in each
// compression; the clean pages are claimed.
TEST(CodecReports, EveryFlipADecoderReportsRefusesThePage) {
  testsupport::TempDir dir;
  const struct {
    const char* name;
    TiffKind kind;
    img::Bitmap page;
    int flips;
  } cases[] = {
      {"G4 fax", TiffKind::FaxG4, FaxPage(1000, 1300), 200},
      {"G3 2-D fax", TiffKind::FaxG3, FaxPage(1000, 1300), 100},
      {"JPEG colour", TiffKind::Jpeg, Detailed(320, 400, 3), 100},
      {"PackBits grey", TiffKind::PackBits, Detailed(400, 300, 1), 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mediatest::WriteTiff(dir / "page.tif", {c.page}, c.kind, 300);
    const std::vector<uint8_t> whole = mediatest::ReadBytes(dir / "page.tif");
    ASSERT_TRUE(ReportsOf(dir / "page.tif").empty());
    EXPECT_EQ(img::ReadWholeImage(whole, 5000), 1);
    EXPECT_EQ(img::DecodeImage(whole).height, c.page.height);
    EXPECT_GT(ExpectReportedFlipsRefused(dir, whole, c.flips), 0);
  }
}

TEST(CodecReports, AFaxPageWithZerosInItsDataIsRefused) {
  testsupport::TempDir dir;
  mediatest::WriteTiff(dir / "page.tif", {FaxPage(1000, 1300)}, TiffKind::FaxG4, 300);
  std::vector<uint8_t> bytes = mediatest::ReadBytes(dir / "page.tif");
  const Span strip = FirstStrip(dir / "page.tif");
  ASSERT_GT(strip.size, 2048u);
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(strip.at + strip.size / 3), 512, 0);
  mediatest::WriteBytes(dir / "zeros.tif", bytes);
  ASSERT_FALSE(ReportsOf(dir / "zeros.tif").empty());
  const com::ComError error = testsupport::ErrorOf([&] { img::ReadWholeImage(bytes, 5000); });
  EXPECT_EQ(error.Number(), img::kErrImageData);
  EXPECT_NE(error.Description().find("Fax4Decode: "), std::string::npos) << error.Description();
  EXPECT_EQ(ErrorNumberOf([&] { img::DecodeImage(bytes); }), img::kErrImageData);
}

// A TIFF's JPEG page (each strip a whole JPEG) and its strip as a JPEG file
// of its own, a byte of their data flipped: one verdict for both, whether
// libjpeg reports a bad Huffman code, a resync, stray bytes or nothing.
TEST(CodecReports, AJpegIsJudgedAlikeInATiffAndAlone) {
  testsupport::TempDir dir;
  for (const int channels : {1, 3}) {
    SCOPED_TRACE(channels == 1 ? "grey" : "colour");
    mediatest::WriteTiff(dir / "page.tif", {Detailed(320, 400, channels)}, TiffKind::Jpeg, 300);
    const std::vector<uint8_t> whole = mediatest::ReadBytes(dir / "page.tif");
    const Span strip = FirstStrip(dir / "page.tif");
    const std::vector<uint8_t> jpeg(whole.begin() + static_cast<std::ptrdiff_t>(strip.at),
                                    whole.begin() + static_cast<std::ptrdiff_t>(strip.at + strip.size));
    const std::size_t data = strip.at + mediatest::ScanDataAt(jpeg);
    const std::size_t end = strip.at + strip.size - 2;  // the end marker
    std::mt19937 random(93);
    int refused = 0;
    for (int i = 0; i < 80; ++i) {
      std::vector<uint8_t> bytes = whole;
      const std::size_t at = data + random() % (end - data);
      bytes[at] ^= static_cast<uint8_t>(1 + random() % 255);
      const std::vector<uint8_t> alone(bytes.begin() + static_cast<std::ptrdiff_t>(strip.at),
                                       bytes.begin() + static_cast<std::ptrdiff_t>(strip.at + strip.size));
      const int inTiff = ErrorNumberOf([&] { img::ReadWholeImage(bytes, 5000); });
      EXPECT_EQ(inTiff, ErrorNumberOf([&] { img::ReadWholeImage(alone, 5000); })) << "byte " << at;
      refused += inTiff != 0;
    }
    EXPECT_GT(refused, 0);
  }
}

// libtiff's and libjpeg's warnings by their words: those that tell of
// nothing lost are listed, every other one is damage.
TEST(CodecReports, OnlyWarningsKnownToLoseNothingPass) {
  const struct {
    const char* text;
    bool damage;
  } cases[] = {
      {"TIFFReadDirectory: Unknown field with tag 65000 (0xfde8) encountered", false},
      {"TIFFFetchNormalTag: ASCII value for tag \"ImageDescription\" does not end in null byte", false},
      {"TIFFReadDirectoryCheckOrder: Invalid TIFF directory; tags are not sorted in ascending order", false},
      {"TIFFReadDirectory: Sum of Photometric type-related color channels and ExtraSamples doesn't match "
       "SamplesPerPixel. Defining non-color channels as ExtraSamples.",
       false},
      {"TIFFReadDirectory: TIFF directory is missing required \"StripByteCounts\" field, calculating from "
       "imagelength",
       false},
      {"TIFFReadDirectory: Wrong data type 7 for \"XResolution\"; tag ignored", false},
      {"TIFFReadDirectory: Wrong data type 7 for \"BitsPerSample\"; tag ignored", true},
      {"TIFFFetchNormalTag: IO error during reading of \"Software\"; tag ignored", true},
      {"OJPEGSubsamplingCorrect: Subsampling tag is not set, yet subsampling inside JPEG data [2,1] does not match "
       "default values [2,2]; assuming subsampling inside JPEG data is correct",
       false},
      {"JPEGLib: Warning: unknown JFIF revision number 3.01", false},
      {"JPEGLib: Invalid SOS parameters for sequential JPEG", false},
      {"JPEGLib: Inconsistent progression sequence for component 0 coefficient 1", true},
      {"JPEGLib: Corrupt JPEG data: 3 extraneous bytes before marker 0xd9", true},
      {"JPEGLib: Corrupt JPEG data: 7 extraneous bytes before marker 0xd9", true},
      {"JPEGLib: Corrupt JPEG data: 12 extraneous bytes before marker 0xd9", true},
      {"JPEGLib: Corrupt JPEG data: 900 extraneous bytes before marker 0xd9", true},
      {"JPEGLib: Corrupt JPEG data: 1 extraneous bytes before marker 0xd3", true},
      {"JPEGLib: Corrupt JPEG data: 2 extraneous bytes before marker 0xc4", true},
      {"LibJpeg: Corrupt JPEG data: 30 extraneous bytes before marker 0xda", true},
      {"JPEGLib: Corrupt JPEG data: bad Huffman code", true},
      {"LibJpeg: Corrupt JPEG data: found marker 0xd9 instead of RST3", true},
      {"JPEGLib: Corrupt JPEG data: premature end of data segment", true},
      {"JPEGLib: Premature end of JPEG file", true},
      {"Fax4Decode: Premature EOL at line 480 of strip 0 (got 880, expected 1000)", true},
      {"Fax3Decode2D: Line length mismatch at line 12 of strip 0 (got 1010, expected 1000)", true},
      {"Fax4Decode: Uncompressed data (not supported) at line 20 of strip 0 (x 4)", true},
      {"PackBitsDecode: Discarding 8 bytes to avoid buffer overrun", true},
      {"SomeCodec: a warning in words nobody listed", true},
  };
  for (const auto& c : cases) EXPECT_EQ(img::detail::TiffWarningLosesData(c.text), c.damage) << c.text;
}

// A page as writers slip: tags out of order, one libtiff does not know, a
// description without its ending null; a fax page without its photometric
// tag. libtiff warns or says nothing and reads them whole.
TEST(CodecReports, AWritersSlipInTheTagsIsNoDamage) {
  testsupport::TempDir dir;
  mediatest::WriteTiff(dir / "fax.tif", {FaxPage(1000, 1300)}, TiffKind::FaxG4, 300);
  const std::vector<uint8_t> written = mediatest::ReadBytes(dir / "fax.tif");
  const Span strip = FirstStrip(dir / "fax.tif");
  mediatest::HandTiff fax;
  const uint32_t faxData = fax.Put({written.begin() + static_cast<std::ptrdiff_t>(strip.at),
                                    written.begin() + static_cast<std::ptrdiff_t>(strip.at + strip.size)});
  fax.AddPage({
      {TIFFTAG_IMAGEWIDTH, TIFF_LONG, {1000}},
      {TIFFTAG_IMAGELENGTH, TIFF_LONG, {1300}},
      {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, {1}},
      {TIFFTAG_COMPRESSION, TIFF_SHORT, {COMPRESSION_CCITTFAX4}},
      {TIFFTAG_STRIPOFFSETS, TIFF_LONG, {faxData}},
      {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, {1300}},
      {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, {static_cast<uint32_t>(strip.size)}},
  });
  EXPECT_EQ(testsupport::ErrorOf([&] { EXPECT_EQ(img::ReadWholeImage(fax.Bytes(), 5000), 1); }).Description(), "");
  EXPECT_EQ(img::DecodeImage(fax.Bytes()).height, 1300);

  mediatest::HandTiff tiff;
  const uint32_t data = tiff.Put(std::vector<uint8_t>(16 * 8, 200));
  tiff.AddPage({
      {TIFFTAG_IMAGEDESCRIPTION, TIFF_ASCII, {'s', 'c', 'a', 'n'}},
      {TIFFTAG_IMAGEWIDTH, TIFF_LONG, {16}},
      {TIFFTAG_IMAGELENGTH, TIFF_LONG, {8}},
      {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, {8}},
      {TIFFTAG_COMPRESSION, TIFF_SHORT, {COMPRESSION_NONE}},
      {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, {PHOTOMETRIC_MINISBLACK}},
      {TIFFTAG_STRIPOFFSETS, TIFF_LONG, {data}},
      {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, {8}},
      {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, {16 * 8}},
      {65000, TIFF_LONG, {7}},
  });
  const std::vector<uint8_t>& bytes = tiff.Bytes();
  EXPECT_EQ(testsupport::ErrorOf([&] { EXPECT_EQ(img::ReadWholeImage(bytes, 5000), 1); }).Description(), "");
  EXPECT_EQ(img::DecodeImage(bytes).Row(4)[3], 200);
}

// An old-style JPEG page (compression 6) as such writers made it: the
// JPEG's header (to its scan header) kept apart as the
// JPEGInterchangeFormat, its scan data the page's one strip, YCbCr
// subsampled 2 x 2. libtiff cannot write one.
std::vector<uint8_t> OldStyleJpegTiff(const img::Bitmap& picture) {
  const std::vector<uint8_t> jpeg = img::EncodeJpeg(picture, 90);
  const std::size_t data = mediatest::ScanDataAt(jpeg);
  mediatest::HandTiff tiff;
  const uint32_t header = tiff.Put(jpeg);
  const auto width = static_cast<uint32_t>(picture.width);
  const auto height = static_cast<uint32_t>(picture.height);
  tiff.AddPage({
      {TIFFTAG_IMAGEWIDTH, TIFF_LONG, {width}},
      {TIFFTAG_IMAGELENGTH, TIFF_LONG, {height}},
      {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, {8, 8, 8}},
      {TIFFTAG_COMPRESSION, TIFF_SHORT, {COMPRESSION_OJPEG}},
      {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, {PHOTOMETRIC_YCBCR}},
      {TIFFTAG_STRIPOFFSETS, TIFF_LONG, {header + static_cast<uint32_t>(data)}},
      {TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, {3}},
      {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, {height}},
      {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, {static_cast<uint32_t>(jpeg.size() - data)}},
      {TIFFTAG_JPEGPROC, TIFF_SHORT, {JPEGPROC_BASELINE}},
      {TIFFTAG_JPEGIFOFFSET, TIFF_LONG, {header}},
      {TIFFTAG_JPEGIFBYTECOUNT, TIFF_LONG, {static_cast<uint32_t>(data)}},
      {TIFFTAG_YCBCRSUBSAMPLING, TIFF_SHORT, {2, 2}},
  });
  return tiff.Bytes();
}

// An old-style JPEG page, which the page decoder reads through libtiff's
// RGBA reader, was refused by the whole-file check ("Fractional scanline
// not read": it read row by row). Whole, it is claimed and reads as its
// picture; a marker in its data ("premature end of data segment") is
// refused, as is every flip in its data that libtiff reports (libtiff's
// old-style codec never reads to the end of the data, so it reports less
// than the JPEG codec does).
TEST(CodecReports, AnOldStyleJpegPageIsReadAsThePageDecoderReadsIt) {
  testsupport::TempDir dir;
  const img::Bitmap picture = Detailed(320, 240, 3);
  const std::vector<uint8_t> whole = OldStyleJpegTiff(picture);
  EXPECT_EQ(testsupport::ErrorOf([&] { EXPECT_EQ(img::ReadWholeImage(whole, 5000), 1); }).Description(), "");
  const img::Bitmap decoded = img::DecodeImage(whole);
  ASSERT_EQ(decoded.width, 320);
  ASSERT_EQ(decoded.height, 240);
  int far = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320 * 3; ++x) far += std::abs(decoded.Row(y)[x] - picture.Row(y)[x]) > 60;
  }
  EXPECT_LT(far, 320 * 240 * 3 / 10);
  std::vector<uint8_t> marked = whole;
  const std::size_t middle = marked.size() / 2;
  marked[middle] = 0xFF;
  marked[middle + 1] = JPEG_EOI;
  testing::internal::CaptureStderr();
  const com::ComError error = testsupport::ErrorOf([&] { img::ReadWholeImage(marked, 5000); });
  EXPECT_EQ(error.Number(), img::kErrImageData);
  EXPECT_EQ(error.Description(),
            "TIFF image could not be decoded: LibJpeg: Corrupt JPEG data: premature end of data segment");
  EXPECT_EQ(ErrorNumberOf([&] { img::DecodeImage(marked); }), img::kErrImageData);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ExpectReportedFlipsRefused(dir, whole, 60);
}

}  // namespace
