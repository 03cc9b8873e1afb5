// Pictures that would cost more than their bounds: a JPEG header declaring
// billions of pixels, a progressive JPEG of thousands of scans, TIFF pages
// and GIF frames that share or repeat a few KB of data. Each is refused with
// its reason before the work; the valid pictures beside them are read.

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

// After <cstdio>: jpeglib.h uses size_t and FILE without declaring them.
#include <jpeglib.h>

#include "platform/image/decode.h"
#include "platform/image/image_error.h"
#include "platform/image/jpeg_info.h"
#include "platform/pdf/toolkit.h"
#include "platform/pdf/whole_file.h"
#include "tests/media/media_fixtures.h"
#include "tests/media/pdf_bytes.h"
#include "tests/support/com_error.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ErrorOf;

// A blank progressive JPEG written by libjpeg with its own progression.
std::vector<uint8_t> ProgressiveJpeg(int width, int height, int components, int lumaH = 1, int lumaV = 1) {
  return mediatest::BlankJpeg(width, height, components, true, lumaH, lumaV);
}

// Bits into JPEG entropy-coded bytes: an 0xFF byte is followed by a
// stuffed zero, the last byte is padded with ones.
class EntropyWriter {
 public:
  void Put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      byte_ = static_cast<uint8_t>(byte_ << 1 | ((value >> i) & 1));
      if (++used_ == 8) Flush();
    }
  }
  // Zero bits in bulk: whole zero bytes need no stuffing.
  void PutZeros(uint64_t bits) {
    for (; bits > 0 && used_ != 0; --bits) Put(0, 1);
    bytes_.insert(bytes_.end(), bits / 8, 0);
    Put(0, static_cast<int>(bits % 8));
  }
  std::vector<uint8_t> Finish() {
    if (used_ != 0) Put(0xFF, 8 - used_);
    return std::move(bytes_);
  }

 private:
  void Flush() {
    bytes_.push_back(byte_);
    if (byte_ == 0xFF) bytes_.push_back(0);
    byte_ = 0;
    used_ = 0;
  }
  std::vector<uint8_t> bytes_;
  uint8_t byte_ = 0;
  int used_ = 0;
};

// An AC scan of one component: its band of coefficients [first, last] and
// the bit positions it brings, from high (0: the band's first scan) down to low.
struct AcScan {
  uint8_t first = 1;
  uint8_t last = 63;
  uint8_t high = 0;
  uint8_t low = 0;
};

// A blank (mid-grey) progressive JPEG of full chroma written by hand, as
// fast as its bytes: every coefficient is zero, so a DC scan of one bit a
// block and, for each component, AC scans of end-of-band runs say it all
// (a refinement scan too: no coefficient is nonzero to correct).
std::vector<uint8_t> BlankProgressiveJpeg(int width, int height, int components,
                                          const std::vector<AcScan>& acScans = {AcScan{}}) {
  std::vector<uint8_t> out = {0xFF, 0xD8};
  const auto segment = [&](uint8_t marker, const std::vector<uint8_t>& body) {
    const std::size_t length = body.size() + 2;
    out.insert(out.end(), {0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF)});
    out.insert(out.end(), body.begin(), body.end());
  };
  std::vector<uint8_t> tables(65, 1);
  tables[0] = 0;  // 8-bit table 0, every step 1
  segment(0xDB, tables);
  std::vector<uint8_t> frame = {8, static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height & 0xFF),
                                static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width & 0xFF),
                                static_cast<uint8_t>(components)};
  for (int c = 1; c <= components; ++c) frame.insert(frame.end(), {static_cast<uint8_t>(c), 0x11, 0});
  segment(0xC2, frame);
  // DC: one code, "0", for a difference of nothing. AC: the 15 end-of-band
  // runs EOBr (2^r blocks and r more bits), four bits each.
  std::vector<uint8_t> dc = {0x00, 1};
  dc.resize(17, 0);
  dc.push_back(0);
  segment(0xC4, dc);
  std::vector<uint8_t> ac = {0x10, 0, 0, 0, 15};
  ac.resize(17, 0);
  for (uint8_t r = 0; r < 15; ++r) ac.push_back(static_cast<uint8_t>(r << 4));
  segment(0xC4, ac);
  const uint64_t blocks = static_cast<uint64_t>((width + 7) / 8) * static_cast<uint64_t>((height + 7) / 8);
  std::vector<uint8_t> dcScan = {static_cast<uint8_t>(components)};
  for (int c = 1; c <= components; ++c) dcScan.insert(dcScan.end(), {static_cast<uint8_t>(c), 0x00});
  dcScan.insert(dcScan.end(), {0, 0, 0});
  segment(0xDA, dcScan);
  EntropyWriter dcBits;
  dcBits.PutZeros(blocks * static_cast<uint64_t>(components));
  const std::vector<uint8_t> dcData = dcBits.Finish();
  out.insert(out.end(), dcData.begin(), dcData.end());
  for (int c = 1; c <= components; ++c) {
    for (const AcScan& scan : acScans) {
      segment(0xDA, {1, static_cast<uint8_t>(c), 0x00, scan.first, scan.last,
                     static_cast<uint8_t>(scan.high << 4 | scan.low)});
      EntropyWriter acBits;
      for (uint64_t left = blocks; left > 0;) {
        const uint64_t run = std::min<uint64_t>(left, 32767);
        int r = 0;
        while ((run >> (r + 1)) != 0) ++r;
        acBits.Put(static_cast<uint32_t>(r), 4);
        acBits.Put(static_cast<uint32_t>(run - (uint64_t{1} << r)), r);
        left -= run;
      }
      const std::vector<uint8_t> acData = acBits.Finish();
      out.insert(out.end(), acData.begin(), acData.end());
    }
  }
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

// Where the last marker `code` stands (entropy-coded data never holds one).
std::size_t LastMarker(const std::vector<uint8_t>& jpeg, uint8_t code) {
  for (std::size_t i = jpeg.size() - 1; i > 0; --i) {
    if (jpeg[i - 1] == 0xFF && jpeg[i] == code) return i - 1;
  }
  throw std::runtime_error("no such marker");
}

// The first `count` AC scans of the longest progression libjpeg reads
// without a warning: each coefficient in a band of its own, sent in its
// top bits (from bit 13) and refined a bit at a time, 14 scans each, 882
// in all. Each scan a pass over every block, a few bytes of the file.
std::vector<AcScan> LongProgression(int count) {
  std::vector<AcScan> scans;
  for (uint8_t k = 1; k <= 63; ++k) {
    scans.push_back({k, k, 0, 13});
    for (uint8_t bit = 13; bit > 0; --bit) scans.push_back({k, k, bit, static_cast<uint8_t>(bit - 1)});
  }
  scans.resize(static_cast<std::size_t>(count));
  return scans;
}

// The picture with its last scan (a refinement of every AC coefficient)
// given again until it has `scans` scans, as a repeated block of a
// download: libjpeg warns of the progression at the first repeat.
std::vector<uint8_t> WithScans(const std::vector<uint8_t>& jpeg, int scans) {
  int own = 0;
  for (std::size_t i = 1; i < jpeg.size(); ++i) own += jpeg[i - 1] == 0xFF && jpeg[i] == 0xDA;
  const std::size_t last = LastMarker(jpeg, 0xDA);
  const std::size_t end = jpeg.size() - 2;  // the end-of-image marker
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
  const std::vector<uint8_t> scan(jpeg.begin() + static_cast<std::ptrdiff_t>(last),
                                  jpeg.begin() + static_cast<std::ptrdiff_t>(end));
  for (int n = own; n < scans; ++n) out.insert(out.end(), scan.begin(), scan.end());
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

// The progressive picture's frame header changed to declare width x height.
std::vector<uint8_t> Declaring(std::vector<uint8_t> jpeg, int width, int height) {
  const std::size_t sof = LastMarker(jpeg, 0xC2);
  jpeg[sof + 5] = static_cast<uint8_t>(height >> 8);
  jpeg[sof + 6] = static_cast<uint8_t>(height & 0xFF);
  jpeg[sof + 7] = static_cast<uint8_t>(width >> 8);
  jpeg[sof + 8] = static_cast<uint8_t>(width & 0xFF);
  return jpeg;
}

std::string DescriptionOf(const std::function<void()>& action) { return ErrorOf(action).Description(); }

// A bomb refused with its reason; a valid picture passing.
void ExpectRefusal(const std::string& description, const char* reason) {
  if (reason == nullptr) {
    EXPECT_EQ(description, "");
  } else {
    EXPECT_NE(description.find(reason), std::string::npos) << description;
  }
}

// A one-page PDF showing the picture, embedded as it is (DCTDecode).
std::vector<uint8_t> PdfShowing(const testsupport::TempDir& dir, const std::vector<uint8_t>& jpeg) {
  mediatest::WriteBytes(dir / "picture.jpg", jpeg);
  pdf::PdfToolkit kit;
  const int id = kit.NewDocument();
  kit.AddPage();
  kit.SetPageSize("A4");
  kit.LoadImageFile(dir / "picture.jpg");
  kit.DrawImage(0, kit.PageHeight(), kit.PageWidth(), kit.PageHeight());
  kit.DeletePages(1, 1);
  kit.SaveToFile(dir / "picture.pdf");
  kit.RemoveDocument(id);
  return mediatest::ReadBytes(dir / "picture.pdf");
}

// A 134-byte progressive JPEG may declare 60000 x 60000 pixels; libjpeg
// sets out a buffer for every coefficient before it reads a scan, so the
// bound holds from the header, in every way a JPEG is read.
TEST(PictureBounds, AJpegDeclaringMoreThanThePixelBoundIsRefusedFromItsHeader) {
  const struct {
    const char* name;
    std::vector<uint8_t> jpeg;
    const char* reason;
  } cases[] = {
      {"grey, 60000 x 60000", Declaring(ProgressiveJpeg(8, 8, 1), 60000, 60000), "too large (60000 x 60000 pixels)"},
      {"colour 4:2:0, 65000 x 40000", Declaring(ProgressiveJpeg(16, 16, 3, 2, 2), 65000, 40000),
       "too large (65000 x 40000 pixels)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRefusal(DescriptionOf([&] { img::ReadWholeImage(c.jpeg, 5000); }), c.reason);
    ExpectRefusal(DescriptionOf([&] { img::CheckWholeJpeg(c.jpeg); }), c.reason);
  }
}

// libjpeg's memory is capped at what the picture's coefficients and strips
// take: a progressive picture keeps two bytes for every sample of every
// component, more than a bitmap of it. Every sampling, wide and tall ones
// and a 8000 x 8000 colour picture at full chroma among them, is read alone
// and inside a PDF alike.
TEST(PictureBounds, ProgressiveJpegsOfEverySamplingAreReadWithinTheMemoryCap) {
  testsupport::TempDir dir;
  const struct {
    const char* name;
    std::vector<uint8_t> jpeg;
  } cases[] = {
      {"grey", ProgressiveJpeg(33, 17, 1)},
      {"colour 4:4:4", ProgressiveJpeg(33, 17, 3)},
      {"colour 4:2:0", ProgressiveJpeg(33, 17, 3, 2, 2)},
      {"colour 4:2:2", ProgressiveJpeg(33, 17, 3, 2, 1)},
      {"CMYK", ProgressiveJpeg(33, 17, 4)},
      {"wide colour 4:2:0", ProgressiveJpeg(65500, 17, 3, 2, 2)},
      {"wide CMYK", ProgressiveJpeg(65500, 9, 4)},
      {"tall colour 4:4:4", ProgressiveJpeg(17, 65500, 3)},
      {"colour 4:4:4, 8000 x 8000", BlankProgressiveJpeg(8000, 8000, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t>& jpeg = c.jpeg;
    ExpectRefusal(DescriptionOf([&] { EXPECT_EQ(img::ReadWholeImage(jpeg, 1), 1); }), nullptr);
    if (img::ReadJpegInfo(jpeg).components == 4) {
      ExpectRefusal(DescriptionOf([&] { img::CheckWholeJpeg(jpeg); }), nullptr);
    } else {
      EXPECT_EQ(pdf::WholePdfFault(PdfShowing(dir, jpeg), pdf::BoundsForPages(5000)), "");
    }
  }
}

// Each scan of a progressive picture is a pass over every block: a
// progression of a few hundred scans costs a few KB and, on a large
// picture, minutes; a scan given again ten thousand times, a quarter of an
// hour. Past the bound the picture is refused; a scan given again is
// refused at once, libjpeg warning of the progression. Nothing reaches
// the standard streams.
TEST(PictureBounds, AJpegOfMoreScansThanTheBoundIsRefused) {
  const std::vector<uint8_t> own = ProgressiveJpeg(64, 48, 1);
  const std::string refusal = "more than " + std::to_string(img::kMaxJpegScans) + " scans";
  // The DC scan and the AC scans.
  const auto scans = [](int count) { return BlankProgressiveJpeg(64, 48, 1, LongProgression(count - 1)); };
  const struct {
    const char* name;
    std::vector<uint8_t> jpeg;
    const char* reason;
  } cases[] = {
      {"libjpeg's own progression", own, nullptr},
      {"scans up to the bound", scans(img::kMaxJpegScans), nullptr},
      {"a scan past the bound", scans(img::kMaxJpegScans + 1), refusal.c_str()},
      {"the longest progression libjpeg reads", scans(883), refusal.c_str()},
      {"a scan given again ten thousand times", WithScans(own, 10'000), "Inconsistent progression sequence"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    ExpectRefusal(DescriptionOf([&] { img::ReadWholeImage(c.jpeg, 1); }), c.reason);
    ExpectRefusal(DescriptionOf([&] { img::CheckWholeJpeg(c.jpeg); }), c.reason);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

// Pages in 16-bit RGB are refused before any is read: their strip is
// written for a small page.
enum class PageKind { Fax, GreyDeflate, Rgb16 };

// A TIFF of `pages` blank width x height pages, each a copy of one strip
// or all reading that strip, as a bomb shares it: the page written by
// libtiff, the directories by hand, a hundred-odd bytes each.
std::vector<uint8_t> BlankPagesTiff(const testsupport::TempDir& dir, int pages, uint32_t width, uint32_t height,
                                    PageKind kind, bool shared) {
  const bool fax = kind == PageKind::Fax;
  const bool rgb = kind == PageKind::Rgb16;
  const uint16_t bits = fax ? 1 : rgb ? 16 : 8;
  const uint16_t samples = rgb ? 3 : 1;
  const uint32_t photometric = fax ? PHOTOMETRIC_MINISWHITE : rgb ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  const uint32_t written = rgb ? 16 : width;
  const uint32_t writtenHeight = rgb ? 16 : height;
  const std::string path = dir / "page.tif";
  TIFF* tif = TIFFOpen(path.c_str(), "wl");
  if (tif == nullptr) throw std::runtime_error("TIFFOpen " + path);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, written);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, writtenHeight);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, fax ? COMPRESSION_CCITTFAX4 : COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, writtenHeight);
  std::vector<uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tif)), 0);
  for (uint32_t y = 0; y < writtenHeight; ++y) TIFFWriteScanline(tif, row.data(), y, 0);
  TIFFClose(tif);
  tif = TIFFOpen(path.c_str(), "r");
  std::vector<uint8_t> strip(static_cast<std::size_t>(TIFFRawStripSize(tif, 0)));
  TIFFReadRawStrip(tif, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
  TIFFClose(tif);

  mediatest::HandTiff out;
  uint32_t at = out.Put(strip);
  for (int page = 0; page < pages; ++page) {
    if (!shared && page > 0) at = out.Put(strip);
    out.AddPage({
        {TIFFTAG_IMAGEWIDTH, TIFF_LONG, {width}},
        {TIFFTAG_IMAGELENGTH, TIFF_LONG, {height}},
        {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, {bits}},
        {TIFFTAG_COMPRESSION, TIFF_SHORT, {fax ? uint32_t{COMPRESSION_CCITTFAX4} : uint32_t{COMPRESSION_ADOBE_DEFLATE}}},
        {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, {photometric}},
        {TIFFTAG_STRIPOFFSETS, TIFF_LONG, {at}},
        {TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, {samples}},
        {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, {height}},
        {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, {static_cast<uint32_t>(strip.size())}},
    });
  }
  return out.Bytes();
}

// A 631 KB TIFF of 5,000 fax pages sharing one strip was read page by page
// for most of an hour, and one of a page more than the bound was read to
// the bound before it was refused; a 686 KB one of 5,000 Deflate pages
// sharing one strip took a minute of CPU. The pages are counted and
// measured from the directories before any is decoded: more than the page
// bound, or pages decoding to more than the allowance of the file's own
// pages (here 16-bit colour pages of 12000 x 10000 pixels, 720 MB each),
// are refused at a bound; pages that read the same data, as damaged.
// Scans of every page within the bound are read: grey A4 pages at 300 and
// 600 dpi, a fax of 500 pages under a bound of 500 (each page a little
// more than a MiB), which the bound's share of a MiB a page refused. (What
// the allowance admits is bounded by the checker's time.)
TEST(PictureBounds, TiffPagesPastTheBoundOrTheAllowanceAreRefusedBeforeAnyIsDecoded) {
  testsupport::TempDir dir;
  const struct {
    const char* name;
    int pages;
    uint32_t width, height;
    PageKind kind;
    bool shared;
    int bound;
    const char* reason;
  } cases[] = {
      {"5,001 fax pages of 10000 x 12000 under a bound of 5,000", 5001, 10000, 12000, PageKind::Fax, true, 5000,
       "TIFF image: more than 5000 pages"},
      {"3 16-bit colour pages of 12000 x 10000", 3, 12000, 10000, PageKind::Rgb16, false, 5000,
       "TIFF image: its pages decode to more than the 1728 MiB allowed for 3 pages"},
      {"5,000 grey Deflate pages of A4 at 300 dpi sharing one strip", 5000, 2480, 3508, PageKind::GreyDeflate, true,
       5000, "TIFF image could not be decoded: pages 1 and 2 read the same data at byte 8"},
      {"2 fax pages sharing one strip", 2, 2480, 3508, PageKind::Fax, true, 12,
       "TIFF image could not be decoded: pages 1 and 2 read the same data at byte 8"},
      {"12 fax pages of A4 at 300 dpi", 12, 2480, 3508, PageKind::Fax, false, 12, nullptr},
      {"12 grey Deflate pages of 400 x 300", 12, 400, 300, PageKind::GreyDeflate, false, 12, nullptr},
      {"14 grey Deflate pages of A4 at 300 dpi under a bound of 30", 14, 2480, 3508, PageKind::GreyDeflate, false, 30,
       nullptr},
      {"4 grey Deflate pages of A4 at 600 dpi under a bound of 4", 4, 4960, 7016, PageKind::GreyDeflate, false, 4,
       nullptr},
      {"500 fax pages of A4 at 300 dpi under a bound of 500", 500, 2480, 3508, PageKind::Fax, false, 500, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> tiff = BlankPagesTiff(dir, c.pages, c.width, c.height, c.kind, c.shared);
    int pages = 0;
    const com::ComError error = ErrorOf([&] { pages = img::ReadWholeImage(tiff, c.bound); });
    ExpectRefusal(error.Description(), c.reason);
    if (c.reason == nullptr) {
      EXPECT_EQ(pages, c.pages);
    } else {
      EXPECT_EQ(error.Number(), c.shared && c.pages <= c.bound ? img::kErrImageData : img::kErrImageBound);
    }
  }
}

// Strips of one page that read the same bytes, whole or in part, are
// refused before any is decoded; strips side by side, and one whose byte
// count runs on into the next (a writer's slip), are read.
TEST(PictureBounds, StripsOfOnePageThatReadTheSameDataAreRefused) {
  const std::vector<uint8_t> row(64, 90);
  const struct {
    const char* name;
    std::vector<uint32_t> offsets;  // from the first row's
    std::vector<uint32_t> counts;
    const char* reason;
  } cases[] = {
      {"side by side", {0, 64}, {64, 64}, nullptr},
      {"the first running on into the second", {0, 64}, {96, 64}, nullptr},
      {"both at one place", {0, 0}, {64, 64}, "page 1 reads the same data twice at byte 8"},
      {"the second inside the first", {0, 16}, {128, 64}, "page 1 reads the same data twice at byte 24"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mediatest::HandTiff tiff;
    std::vector<uint8_t> rows = row;
    rows.insert(rows.end(), row.begin(), row.end());
    rows.insert(rows.end(), 64, 0);  // what a count running on may take
    const uint32_t at = tiff.Put(rows);
    tiff.AddPage({
        {TIFFTAG_IMAGEWIDTH, TIFF_LONG, {64}},
        {TIFFTAG_IMAGELENGTH, TIFF_LONG, {2}},
        {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, {8}},
        {TIFFTAG_COMPRESSION, TIFF_SHORT, {COMPRESSION_NONE}},
        {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, {PHOTOMETRIC_MINISBLACK}},
        {TIFFTAG_STRIPOFFSETS, TIFF_LONG, {at + c.offsets[0], at + c.offsets[1]}},
        {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, {1}},
        {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, c.counts},
    });
    const com::ComError error = ErrorOf([&] { img::ReadWholeImage(tiff.Bytes(), 1); });
    ExpectRefusal(error.Description(), c.reason);
    if (c.reason != nullptr) {
      EXPECT_EQ(error.Number(), img::kErrImageData);
    }
  }
}

// `bytes` zero bytes under zlib, streamed.
std::vector<uint8_t> DeflatedZeros(uint64_t bytes) {
  z_stream z{};
  deflateInit(&z, 1);
  std::vector<uint8_t> zeros(1 << 20, 0);
  std::vector<uint8_t> out;
  std::vector<uint8_t> chunk(1 << 16);
  for (uint64_t left = bytes;;) {
    const auto in = static_cast<uInt>(std::min<uint64_t>(left, zeros.size()));
    left -= in;
    z.next_in = zeros.data();
    z.avail_in = in;
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int status = Z_OK;
    do {
      z.next_out = chunk.data();
      z.avail_out = static_cast<uInt>(chunk.size());
      status = deflate(&z, flush);
      out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
    } while (z.avail_out == 0);
    if (status == Z_STREAM_END) break;
  }
  deflateEnd(&z);
  return out;
}

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A one-page A3 scan at 600 dpi in 16-bit CMYK (7016 x 9922, 557 MB as
// stored) was refused at the allowance of one page, the same page beside
// another passing: each page is allowed the largest scan a scanner
// writes. It is read a row at a time, the page never held.
TEST(PictureBounds, AnA3ScanAt600DpiIn16BitCmykIsReadAlone) {
  constexpr uint32_t kWidth = 7016;
  constexpr uint32_t kHeight = 9922;
  const uint64_t stored = uint64_t{kWidth} * kHeight * 4 * 2;
  ASSERT_GT(stored, uint64_t{448} << 20);
  mediatest::HandTiff tiff;
  const std::vector<uint8_t> strip = DeflatedZeros(stored);
  const uint32_t at = tiff.Put(strip);
  tiff.AddPage({
      {TIFFTAG_IMAGEWIDTH, TIFF_LONG, {kWidth}},
      {TIFFTAG_IMAGELENGTH, TIFF_LONG, {kHeight}},
      {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, {16, 16, 16, 16}},
      {TIFFTAG_COMPRESSION, TIFF_SHORT, {COMPRESSION_ADOBE_DEFLATE}},
      {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, {PHOTOMETRIC_SEPARATED}},
      {TIFFTAG_STRIPOFFSETS, TIFF_LONG, {at}},
      {TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, {4}},
      {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, {kHeight}},
      {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, {static_cast<uint32_t>(strip.size())}},
  });
  const long before = PeakKiB();
  EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(img::ReadWholeImage(tiff.Bytes(), 1), 1); }).Description(), "");
  EXPECT_LT(PeakKiB() - before, 64 * 1024);
}

// A GIF of `frames` blank width x height frames: one encoded by giflib,
// its record given again.
std::vector<uint8_t> BlankGif(int frames, int width, int height) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, [](GifFileType* g, const GifByteType* data, int length) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(g->UserData);
    bytes->insert(bytes->end(), data, data + length);
    return length;
  }, &error);
  const GifColorType colours[2] = {{255, 255, 255}, {0, 0, 0}};
  ColorMapObject* map = GifMakeMapObject(2, colours);
  EGifPutScreenDesc(gif, width, height, 1, 0, map);
  EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
  std::vector<GifPixelType> row(static_cast<std::size_t>(width), 0);
  for (int y = 0; y < height; ++y) EGifPutLine(gif, row.data(), width);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  // Header, screen and two colours come first; the trailer last.
  const std::size_t record = 6 + 7 + 6;
  const std::vector<uint8_t> frame(out.begin() + record, out.end() - 1);
  out.resize(out.size() - 1);
  for (int n = 1; n < frames; ++n) out.insert(out.end(), frame.begin(), frame.end());
  out.push_back(0x3B);
  return out;
}

// GIF frames are measured from their descriptors, their data skipped, before
// any is decoded: more than the page bound are refused at it. Each frame
// has the allowance of a page, so frames of scans within the pixel bound
// are read: five of 10000 x 10000 pixels under a bound of 10, which the
// bound's share of a MiB a frame refused.
TEST(PictureBounds, GifFramesPastTheBoundAreRefusedBeforeAnyIsDecoded) {
  const struct {
    const char* name;
    std::vector<uint8_t> gif;
    int bound;
    int frames;  // 0: refused at the bound
  } cases[] = {
      {"5 frames of 10000 x 10000", BlankGif(5, 10000, 10000), 10, 5},
      {"11 frames under a bound of 10", BlankGif(11, 40, 30), 10, 0},
      {"3 frames of 400 x 300", BlankGif(3, 400, 300), 10, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int frames = 0;
    const com::ComError error = ErrorOf([&] { frames = img::ReadWholeImage(c.gif, c.bound); });
    if (c.frames > 0) {
      EXPECT_EQ(error.Description(), "");
      EXPECT_EQ(frames, c.frames);
    } else {
      EXPECT_EQ(error.Number(), img::kErrImageBound);
      ExpectRefusal(error.Description(), "GIF image: more than 10 frames");
    }
  }
}

// A GIF of one 1 x 1 frame at (left, top) on a logical screen of
// width x height, two colours.
std::vector<uint8_t> OnePixelGif(uint16_t width, uint16_t height, uint16_t left, uint16_t top) {
  const auto le = [](uint16_t v) { return std::vector<uint8_t>{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; };
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
  for (const auto& part : {le(width), le(height), std::vector<uint8_t>{0x80, 0, 0, 255, 255, 255, 0, 0, 0, 0x2C},
                           le(left), le(top), le(1), le(1),
                           // No local colours; LZW codes clear, 0, end at 3 bits.
                           std::vector<uint8_t>{0, 2, 2, 0x44, 0x01, 0, 0x3B}}) {
    gif.insert(gif.end(), part.begin(), part.end());
  }
  return gif;
}

// The page decoder lays the first frame on the logical screen, grown to
// hold it, and refuses a screen past the pixel bound; the check of the
// whole file refuses it as well, though its frame is one pixel.
TEST(PictureBounds, AGifScreenPastThePixelBoundIsRefusedAsTheDecoderRefusesIt) {
  const struct {
    const char* name;
    std::vector<uint8_t> gif;
    std::string reason;  // empty: read
  } cases[] = {
      {"a 65535 x 65535 screen", OnePixelGif(65535, 65535, 0, 0), "(65535 x 65535 pixels)"},
      {"a frame at (60000, 60000) of a 1 x 1 screen", OnePixelGif(1, 1, 60000, 60000), "(60001 x 60001 pixels)"},
      {"a 12000 x 10000 screen", OnePixelGif(12000, 10000, 0, 0), ""},
      {"a 1 x 1 screen", OnePixelGif(1, 1, 0, 0), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const com::ComError checked = ErrorOf([&] { EXPECT_EQ(img::ReadWholeImage(c.gif, 10), 1); });
    if (c.reason.empty()) {
      EXPECT_EQ(checked.Description(), "");
      continue;
    }
    const com::ComError decoded = ErrorOf([&] { img::DecodeImage(c.gif); });
    EXPECT_EQ(decoded.Number(), img::kErrImageData);
    EXPECT_NE(decoded.Description().find(c.reason), std::string::npos) << decoded.Description();
    EXPECT_EQ(checked.Number(), img::kErrImageData);
    EXPECT_EQ(checked.Description(), decoded.Description());
  }
}

// A fax of 120,000,000 x 1 pixels is within the pixel bound, but libtiff's
// fax decoder asks for 1.9 GB of run arrays, past the allocation limit the
// check opens files with. The picture was never read: a bound reached,
// refused as one ("too large to check" in libtiff's words), not as damage,
// as a TIFF page and as a PDF's fax picture.
TEST(PictureBounds, APictureALibraryWillNotAllocateForIsTooLargeToCheck) {
  const std::vector<uint8_t> row = {0x80, 0x00};  // one white row in G4: a vertical code
  mediatest::HandTiff tiff;
  const uint32_t strip = tiff.Put(row);
  tiff.AddPage({
      {TIFFTAG_IMAGEWIDTH, TIFF_LONG, {120'000'000}},
      {TIFFTAG_IMAGELENGTH, TIFF_LONG, {1}},
      {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, {1}},
      {TIFFTAG_COMPRESSION, TIFF_SHORT, {COMPRESSION_CCITTFAX4}},
      {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, {PHOTOMETRIC_MINISWHITE}},
      {TIFFTAG_STRIPOFFSETS, TIFF_LONG, {strip}},
      {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, {1}},
      {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, {static_cast<uint32_t>(row.size())}},
  });
  const com::ComError error = ErrorOf([&] { img::ReadWholeImage(tiff.Bytes(), 10); });
  EXPECT_EQ(error.Number(), img::kErrImageBound);
  EXPECT_TRUE(error.Description().starts_with("TIFF image: too large to check: ")) << error.Description();
  EXPECT_NE(error.Description().find("byte limit"), std::string::npos) << error.Description();

  pdfbytes::Document d;
  d.Loose("<< /Type /Catalog /Pages 2 0 R >>");
  d.Loose("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Loose("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 1] /Resources << /XObject << /Im0 5 0 R >> >> "
          "/Contents 4 0 R >>");
  d.Loose(pdfbytes::Stream("", "q 600 0 0 1 0 0 cm /Im0 Do Q\n"));
  d.Loose(pdfbytes::Stream("/Type /XObject /Subtype /Image /Width 120000000 /Height 1 /BitsPerComponent 1 "
                           "/ColorSpace /DeviceGray /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns "
                           "120000000 /Rows 1 >>",
                           std::string(row.begin(), row.end())));
  const std::string pdf = d.Bytes();
  const std::string fault = pdf::WholePdfFault(
      std::span(reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size()), pdf::BoundsForPages(10));
  EXPECT_NE(fault.find("too large to check: "), std::string::npos) << fault;
  EXPECT_TRUE(pdf::PastABound(fault)) << fault;
}

}  // namespace
