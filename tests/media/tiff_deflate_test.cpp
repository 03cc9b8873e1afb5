// A Deflate TIFF's streams are read to their end: libtiff's decoder stops
// when a strip's rows are full and never reads the Adler-32 there.

#include <gtest/gtest.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstdarg>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/image/decode.h"
#include "platform/image/image_error.h"
#include "tests/media/media_fixtures.h"
#include "tests/support/com_error.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ErrorNumberOf;

constexpr uint32_t kWidth = 300;
constexpr uint32_t kHeight = 240;

uint8_t Sample(uint32_t x, uint32_t y, uint32_t c) {
  return static_cast<uint8_t>((x * 3 + y * 5 + c * 70) % 256 ^ ((x / 9 + y / 7) % 2) * 90);
}

// A Deflate page of 8-bit samples, grey or RGB, to be written.
TIFF* OpenDeflatePage(const std::string& path, uint32_t height, uint16_t samples) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  return t;
}

// An RGB page under Deflate with the horizontal predictor, as ImageMagick's
// "-compress zip" writes it: in strips of 16 rows, or in 64 x 64 tiles.
void WriteDeflateTiff(const std::string& path, bool tiled) {
  TIFF* t = OpenDeflatePage(path, kHeight, 3);
  ASSERT_NE(t, nullptr);
  TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  if (tiled) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 64);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 64);
    std::vector<uint8_t> tile(64 * 64 * 3);
    for (uint32_t y0 = 0; y0 < kHeight; y0 += 64) {
      for (uint32_t x0 = 0; x0 < kWidth; x0 += 64) {
        for (uint32_t i = 0; i < tile.size(); ++i) tile[i] = Sample(x0 + i / 3 % 64, y0 + i / 3 / 64, i % 3);
        ASSERT_GE(TIFFWriteTile(t, tile.data(), x0, y0, 0, 0), 0);
      }
    }
  } else {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<uint8_t> row(kWidth * 3);
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t i = 0; i < row.size(); ++i) row[i] = Sample(i / 3, y, i % 3);
      ASSERT_EQ(TIFFWriteScanline(t, row.data(), y, 0), 1);
    }
  }
  TIFFClose(t);
}

int Count(TIFF*, void* user, const char*, const char*, va_list) {
  ++*static_cast<int*>(user);
  return 1;
}

// The page's pixels as libtiff decodes them; empty when it reports anything.
std::vector<uint32_t> PixelsLibtiffReads(const std::string& path) {
  int reports = 0;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, Count, &reports);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Count, &reports);
  TIFF* t = TIFFOpenExt(path.c_str(), "r", options);
  TIFFOpenOptionsFree(options);
  if (t == nullptr) return {};
  std::vector<uint32_t> raster(kWidth * kHeight);
  const int ok = TIFFReadRGBAImage(t, kWidth, kHeight, raster.data(), 0);
  TIFFClose(t);
  if (ok != 1 || reports > 0) return {};
  return raster;
}

// Where each strip or tile lies.
std::vector<std::pair<uint64_t, uint64_t>> Striles(const std::string& path) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  std::vector<std::pair<uint64_t, uint64_t>> out;
  const uint32_t n = TIFFIsTiled(t) ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
  for (uint32_t i = 0; i < n; ++i) out.emplace_back(TIFFGetStrileOffset(t, i), TIFFGetStrileByteCount(t, i));
  TIFFClose(t);
  return out;
}

// Of seeded one-byte damages inside the third strip or tile, every one
// libtiff reads without a word, the pixels changed, was claimed; each is
// refused now, naming its strip or tile.
TEST(TiffDeflate, DamageLibtiffReadsUnseenIsRefused) {
  testsupport::TempDir dir;
  for (const bool tiled : {false, true}) {
    SCOPED_TRACE(tiled ? "tiles" : "strips");
    const std::string path = dir / "page.tif";
    WriteDeflateTiff(path, tiled);
    const std::vector<uint8_t> whole = mediatest::ReadBytes(path);
    const std::vector<uint32_t> pixels = PixelsLibtiffReads(path);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(img::ReadWholeImage(whole, 10), 1);
    const auto striles = Striles(path);
    ASSERT_GT(striles.size(), 4u);
    const auto [at, size] = striles[2];
    const std::string named = std::string(tiled ? "tile" : "strip") + " 2 ";
    std::mt19937 random(41);
    int unseen = 0;
    for (int i = 0; i < 40; ++i) {
      std::vector<uint8_t> bytes = whole;
      const std::size_t where = at + 2 + random() % (size - 6);  // past the header, before the checksum
      bytes[where] ^= static_cast<uint8_t>(1 + random() % 255);
      mediatest::WriteBytes(dir / "damaged.tif", bytes);
      const std::vector<uint32_t> read = PixelsLibtiffReads(dir / "damaged.tif");
      if (read.empty() || read == pixels) continue;
      ++unseen;
      SCOPED_TRACE("byte " + std::to_string(where));
      const com::ComError error = testsupport::ErrorOf([&] { img::ReadWholeImage(bytes, 10); });
      EXPECT_EQ(error.Number(), img::kErrImageData);
      EXPECT_NE(error.Description().find(named), std::string::npos) << error.Description();
    }
    EXPECT_GT(unseen, 0);
  }
}

// A grey page of 232 rows in strips of 16 written raw, uncompressed or
// under Deflate at the given level (0: stored blocks, where each byte of
// the stream is a pixel's), each strip holding `rows(i)` rows; strip
// cut.first cut short by its last cut.second bytes.
constexpr uint32_t kRawHeight = 232;
constexpr uint32_t kLastStrip = 14;  // holds 232 - 14 x 16 = 8 rows
std::vector<uint8_t> RawStrips(const std::string& path, const std::function<uint32_t(uint32_t)>& rows,
                               uint16_t compression = COMPRESSION_ADOBE_DEFLATE, int level = Z_DEFAULT_COMPRESSION,
                               std::pair<uint32_t, uLongf> cut = {0, 0}) {
  TIFF* t = OpenDeflatePage(path, kRawHeight, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
  for (uint32_t i = 0; i <= kLastStrip; ++i) {
    std::vector<uint8_t> strip(rows(i) * kWidth);
    for (std::size_t p = 0; p < strip.size(); ++p) strip[p] = Sample(p % kWidth, i * 16 + p / kWidth, 0);
    if (compression == COMPRESSION_NONE) {
      TIFFWriteRawStrip(t, i, strip.data(), static_cast<tmsize_t>(strip.size()));
      continue;
    }
    uLongf size = compressBound(strip.size());
    std::vector<uint8_t> packed(size);
    compress2(packed.data(), &size, strip.data(), strip.size(), level);
    if (i == cut.first) size -= cut.second;
    TIFFWriteRawStrip(t, i, packed.data(), static_cast<tmsize_t>(size));
  }
  TIFFClose(t);
  return mediatest::ReadBytes(path);
}

// Strips of the rows of the page, but strip `which` of `count` rows.
std::function<uint32_t(uint32_t)> StripOf(uint32_t which, uint32_t count) {
  return [=](uint32_t i) { return i == which ? count : std::min<uint32_t>(16, kRawHeight - i * 16); };
}

// Each strip must inflate to its rows, to its stream's end. The last strip
// may hold a full strip of rows, as some writers pad it (libtiff reads it,
// saying so in its source), and its padding rows must hold as the rest
// does; a strip of more rows than that, or fewer than its own, is damaged.
TEST(TiffDeflate, AStripHoldsItsRowsOrALastStripPaddedToFull) {
  testsupport::TempDir dir;
  const std::string path = dir / "page.tif";
  const struct {
    const char* name;
    std::function<uint32_t(uint32_t)> rows;
    uint16_t compression = COMPRESSION_ADOBE_DEFLATE;
    std::string reason{};  // empty: claimed
  } cases[] = {
      {"every strip its rows", StripOf(kLastStrip, 8)},
      {"the last strip padded to 16 rows", StripOf(kLastStrip, 16)},
      {"the last strip padded, uncompressed", StripOf(kLastStrip, 16), COMPRESSION_NONE},
      {"the last strip of 17 rows", StripOf(kLastStrip, 17), COMPRESSION_ADOBE_DEFLATE,
       "strip 14 holds more than its rows"},
      {"the last strip of 7 rows", StripOf(kLastStrip, 7), COMPRESSION_ADOBE_DEFLATE, "strip 14 "},
      {"a middle strip of 17 rows", StripOf(3, 17), COMPRESSION_ADOBE_DEFLATE, "strip 3 holds more than its rows"},
      {"a middle strip of 15 rows", StripOf(3, 15), COMPRESSION_ADOBE_DEFLATE, "strip 3 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = RawStrips(path, c.rows, c.compression);
    const com::ComError error = testsupport::ErrorOf([&] { img::ReadWholeImage(bytes, 10); });
    if (c.reason.empty()) {
      EXPECT_EQ(error.Description(), "");
      continue;
    }
    EXPECT_EQ(error.Number(), img::kErrImageData);
    EXPECT_NE(error.Description().find(c.reason), std::string::npos) << error.Description();
  }
}

// A strip cut short by any number of bytes says so, in one wording:
// libdeflate, which reads a whole strip, took one cut by a byte or two for
// one holding more than its rows.
TEST(TiffDeflate, AStripCutShortSaysSo) {
  testsupport::TempDir dir;
  const std::string path = dir / "page.tif";
  EXPECT_EQ(ErrorNumberOf([&] { img::ReadWholeImage(RawStrips(path, StripOf(kLastStrip, 8)), 10); }), 0);
  for (const uLongf cut : {1, 2, 3, 4, 5, 8, 40}) {
    for (const uint32_t strip : {3u, kLastStrip}) {
      SCOPED_TRACE("strip " + std::to_string(strip) + " cut by " + std::to_string(cut));
      const std::vector<uint8_t> bytes =
          RawStrips(path, StripOf(kLastStrip, 8), COMPRESSION_ADOBE_DEFLATE, Z_DEFAULT_COMPRESSION, {strip, cut});
      const com::ComError error = testsupport::ErrorOf([&] { img::ReadWholeImage(bytes, 10); });
      EXPECT_EQ(error.Number(), img::kErrImageData);
      EXPECT_NE(error.Description().find("strip " + std::to_string(strip) + " is cut short"), std::string::npos)
          << error.Description();
    }
  }
}

// A stream cut before its end does not hold; nor does a padded last strip
// whose padding rows changed (stored blocks: libtiff reads the page's rows
// unchanged and stops, the Adler-32 at the end no longer holds).
TEST(TiffDeflate, AStreamCutOrChangedInItsPaddingIsRefused) {
  testsupport::TempDir dir;
  const std::string path = dir / "page.tif";
  const std::vector<uint8_t> whole = RawStrips(path, StripOf(kLastStrip, 8));
  const auto [at, size] = Striles(path)[1];
  std::vector<uint8_t> cut = whole;
  std::fill_n(cut.begin() + static_cast<std::ptrdiff_t>(at + size - 8), 8, 0);
  EXPECT_EQ(ErrorNumberOf([&] { img::ReadWholeImage(cut, 10); }), img::kErrImageData);

  std::vector<uint8_t> padded = RawStrips(path, StripOf(kLastStrip, 16), COMPRESSION_ADOBE_DEFLATE, 0);
  EXPECT_EQ(ErrorNumberOf([&] { img::ReadWholeImage(padded, 10); }), 0);
  const uint64_t last = Striles(path)[kLastStrip].first;
  // Row 12 of 16, past the page's 8: the stream's header, a stored block's
  // 5 bytes, then the rows.
  padded[last + 2 + 5 + 12 * kWidth + 7] ^= 0x20;
  mediatest::WriteBytes(dir / "damaged.tif", padded);
  ASSERT_FALSE(PixelsLibtiffReads(dir / "damaged.tif").empty());
  const com::ComError error = testsupport::ErrorOf([&] { img::ReadWholeImage(padded, 10); });
  EXPECT_EQ(error.Number(), img::kErrImageData);
  EXPECT_NE(error.Description().find("strip 14 "), std::string::npos) << error.Description();
}

// A Deflate page whose predictor libtiff cannot undo is refused, as the
// page decoder refuses it, though its streams hold: libtiff does not decode
// the page's strips for the check, but it readies the predictor.
TEST(TiffDeflate, APredictorLibtiffCannotUndoIsRefused) {
  const struct {
    const char* name;
    uint32_t predictor;
    uint32_t bits;
    bool read;
  } cases[] = {
      {"horizontal differencing of 8-bit samples", PREDICTOR_HORIZONTAL, 8, true},
      {"horizontal differencing of 4-bit samples", PREDICTOR_HORIZONTAL, 4, false},
      {"predictor 5", 5, 8, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 64 x 32 grey in two strips of 16 rows.
    const std::vector<uint8_t> rows(64 * 16 * c.bits / 8, 0x11);
    uLongf size = compressBound(rows.size());
    std::vector<uint8_t> packed(size);
    compress(packed.data(), &size, rows.data(), rows.size());
    packed.resize(size);
    mediatest::HandTiff tiff;
    const uint32_t first = tiff.Put(packed);
    const uint32_t second = tiff.Put(packed);
    tiff.AddPage({
        {TIFFTAG_IMAGEWIDTH, TIFF_LONG, {64}},
        {TIFFTAG_IMAGELENGTH, TIFF_LONG, {32}},
        {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, {c.bits}},
        {TIFFTAG_COMPRESSION, TIFF_SHORT, {COMPRESSION_ADOBE_DEFLATE}},
        {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, {PHOTOMETRIC_MINISBLACK}},
        {TIFFTAG_STRIPOFFSETS, TIFF_LONG, {first, second}},
        {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, {16}},
        {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, {static_cast<uint32_t>(size), static_cast<uint32_t>(size)}},
        {TIFFTAG_PREDICTOR, TIFF_SHORT, {c.predictor}},
    });
    const int decoded = ErrorNumberOf([&] { img::DecodeImage(tiff.Bytes()); });
    const com::ComError checked = testsupport::ErrorOf([&] { img::ReadWholeImage(tiff.Bytes(), 10); });
    EXPECT_EQ(decoded, c.read ? 0 : img::kErrImageData);
    EXPECT_EQ(checked.Number(), decoded);
    if (!c.read) {
      EXPECT_NE(checked.Description().find("Predictor"), std::string::npos) << checked.Description();
    }
  }
}

}  // namespace
