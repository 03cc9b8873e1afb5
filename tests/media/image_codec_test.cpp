// Decoding by content, re-encoding to JPEG, pages, resolution, and broken
// input.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/image/decode.h"
#include "platform/image/image_error.h"
#include "platform/image/image_format.h"
#include "platform/image/jpeg_encode.h"
#include "tests/media/media_fixtures.h"
#include "tests/support/com_error.h"
#include "tests/support/temp_dir.h"

namespace {

using mediatest::TiffKind;
using testsupport::ErrorNumberOf;

// Colour picture with smooth areas so JPEG keeps it close.
img::Bitmap Colour(int w, int h) {
  return mediatest::MakeBitmap(w, h, 3, [](int x, int y, int c) -> uint8_t {
    if (c == 0) return x < 40 ? 200 : 20;
    if (c == 1) return y < 30 ? 30 : 220;
    return 128;
  });
}

img::Bitmap Grey(int w, int h) {
  return mediatest::MakeBitmap(w, h, 1, [](int x, int, int) -> uint8_t { return x < 40 ? 0 : 255; });
}

int Sample(const img::Bitmap& b, int x, int y, int c = 0) { return b.Row(y)[x * b.channels + c]; }

struct FormatCase {
  const char* name;
  img::ImageFormat format;
  int channels;
  bool lossy;
  std::function<void(const std::string&)> write;
};

TEST(ImageDecode, EachFormatIsReadByContentAndReencodedAsJpeg) {
  testsupport::TempDir dir;
  const FormatCase cases[] = {
      {"png-rgb", img::ImageFormat::Png, 3, false, [](auto& p) { mediatest::WritePng(p, Colour(80, 60)); }},
      {"png-grey", img::ImageFormat::Png, 1, false, [](auto& p) { mediatest::WritePng(p, Grey(80, 60)); }},
      {"tiff-lzw-rgb", img::ImageFormat::Tiff, 3, false,
       [](auto& p) { mediatest::WriteTiff(p, {Colour(80, 60)}, TiffKind::Lzw); }},
      {"tiff-g4", img::ImageFormat::Tiff, 1, false,
       [](auto& p) { mediatest::WriteTiff(p, {Grey(80, 60)}, TiffKind::FaxG4); }},
      {"tiff-g3", img::ImageFormat::Tiff, 1, false,
       [](auto& p) { mediatest::WriteTiff(p, {Grey(80, 60)}, TiffKind::FaxG3); }},
      {"gif", img::ImageFormat::Gif, 3, false, [](auto& p) { mediatest::WriteGif(p, Colour(80, 60)); }},
      {"gif-interlaced", img::ImageFormat::Gif, 3, false,
       [](auto& p) { mediatest::WriteGif(p, Colour(80, 60), true); }},
      {"jpeg", img::ImageFormat::Jpeg, 3, true,
       [](auto& p) { mediatest::WriteBytes(p, img::EncodeJpeg(Colour(80, 60), 95)); }},
      {"jpeg-grey", img::ImageFormat::Jpeg, 1, true,
       [](auto& p) { mediatest::WriteBytes(p, img::EncodeJpeg(Grey(80, 60), 95)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A name that says nothing about the format: only the content counts.
    const std::string path = dir / (std::string(c.name) + ".tif.dat");
    c.write(path);
    EXPECT_EQ(img::SniffFormat(mediatest::ReadBytes(path)), c.format);
    const img::Bitmap b = img::LoadImageFile(path);
    ASSERT_EQ(b.width, 80);
    ASSERT_EQ(b.height, 60);
    EXPECT_EQ(b.channels, c.channels);
    const int tolerance = c.lossy ? 12 : 0;
    const img::Bitmap expected = c.channels == 3 ? Colour(80, 60) : Grey(80, 60);
    for (const auto& [x, y] : {std::pair{5, 5}, std::pair{70, 5}, std::pair{5, 50}, std::pair{70, 50}}) {
      for (int ch = 0; ch < c.channels; ++ch) EXPECT_NEAR(Sample(b, x, y, ch), Sample(expected, x, y, ch), tolerance);
    }
    const std::string jpeg = dir / (std::string(c.name) + ".jpg");
    img::SaveJpegFile(b, jpeg, 80);
    const auto jpegBytes = mediatest::ReadBytes(jpeg);
    EXPECT_EQ(img::SniffFormat(jpegBytes), img::ImageFormat::Jpeg);
    const img::Bitmap again = img::DecodeImage(jpegBytes);
    EXPECT_EQ(again.width, 80);
    EXPECT_EQ(again.height, 60);
  }
}

// The whole-file reading counts every page and frame, and stops at the
// bound before reading past it.
TEST(ImageDecode, WholeReadingCountsEveryPageAndFrameUnderTheBound) {
  testsupport::TempDir dir;
  const img::Bitmap page = mediatest::BlackBox(64, 40, 0, 0, 8, 8);
  mediatest::WriteTiff(dir / "pages.tif", {page, page, page}, TiffKind::FaxG4);
  mediatest::WriteGif(dir / "frames.gif", std::vector<img::Bitmap>{Colour(80, 60), Colour(80, 60)});
  mediatest::WriteGif(dir / "one.gif", Colour(80, 60));
  mediatest::WritePng(dir / "one.png", Grey(4, 4));
  const struct {
    const char* file;
    int bound;
    int pages;  // 0: refused at the page bound
  } cases[] = {
      {"pages.tif", 3, 3}, {"pages.tif", 2, 0},  {"frames.gif", 5000, 2}, {"frames.gif", 1, 0},
      {"one.gif", 1, 1},   {"one.png", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " under " + std::to_string(c.bound));
    const auto bytes = mediatest::ReadBytes(dir / c.file);
    if (c.pages > 0) {
      EXPECT_EQ(img::ReadWholeImage(bytes, c.bound), c.pages);
    } else {
      EXPECT_EQ(ErrorNumberOf([&] { img::ReadWholeImage(bytes, c.bound); }), img::kErrImageBound);
    }
  }
}

// libtiff reads what a cut file is missing as zeros: a 3-page fax file cut
// inside a page's link to the next one read as fewer pages, and one cut
// inside the resolutions its last directory keeps after itself read whole.
// Every cut of such a file is refused, in either byte order, classic or
// BigTIFF; the whole files keep every page.
TEST(ImageDecode, AMultiPageTiffCutAnywhereIsRefused) {
  testsupport::TempDir dir;
  const img::Bitmap page = mediatest::BlackBox(64, 40, 8, 8, 30, 20);
  const struct {
    const char* name;
    TiffKind kind;
    const char* mode;
  } cases[] = {
      {"G4, little-endian", TiffKind::FaxG4, "wl"},   {"G3, little-endian", TiffKind::FaxG3, "wl"},
      {"G4, big-endian", TiffKind::FaxG4, "wb"},      {"G3, big-endian", TiffKind::FaxG3, "wb"},
      {"G4, BigTIFF", TiffKind::FaxG4, "wl8"},        {"G3, BigTIFF big-endian", TiffKind::FaxG3, "wb8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mediatest::WriteTiff(dir / "pages.tif", {page, page, page}, c.kind, 200, c.mode);
    const auto whole = mediatest::ReadBytes(dir / "pages.tif");
    ASSERT_EQ(img::ReadWholeImage(whole, 5000), 3);
    for (std::size_t length = 8; length < whole.size(); ++length) {
      const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
      int pages = 0;
      EXPECT_EQ(ErrorNumberOf([&] { pages = img::ReadWholeImage(cut, 5000); }), img::kErrImageData)
          << "cut at " << length << " of " << whole.size() << " read as " << pages << " pages";
    }
  }
}

// libtiff guesses a strip without its size from the file's and only warns
// when the fax data runs out, filling the rest of the page white: such a
// file cut short is refused wherever its data stops, and whole it is read.
TEST(ImageDecode, AFaxPageWithoutStripSizesCutShortIsRefused) {
  testsupport::TempDir dir;
  const std::vector<uint8_t> whole = mediatest::FaxWithoutStripSizes(dir / "fax.tif", 1728, 2200);
  ASSERT_GT(whole.size(), 4000u);
  EXPECT_EQ(img::ReadWholeImage(whole, 5000), 1);
  EXPECT_EQ(img::DecodeImage(whole).height, 2200);
  for (const int percent : {10, 60, 95}) {
    SCOPED_TRACE("cut at " + std::to_string(percent) + " %");
    const auto length = static_cast<std::ptrdiff_t>(whole.size() * percent / 100);
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + length);
    EXPECT_EQ(ErrorNumberOf([&] { img::ReadWholeImage(cut, 5000); }), img::kErrImageData);
    EXPECT_EQ(ErrorNumberOf([&] { img::DecodeImage(cut); }), img::kErrImageData);
  }
}

// So too for JPEG pages (compression 7) without their strip sizes:
// libtiff's JPEG codec passes libjpeg's "Premature end of JPEG file" on
// as a bare "%s" warning and gives the rest of the page as grey. Grey and
// colour pages cut at 60, 95 or 99 % are refused, and a 3-page file cut at
// every percent of its length, most of them inside the last page's data;
// whole, every page is read.
TEST(ImageDecode, AJpegPageWithoutStripSizesCutShortIsRefused) {
  testsupport::TempDir dir;
  const auto scan = [](int channels) {
    return mediatest::MakeBitmap(320, 400, channels, [](int x, int y, int c) {
      return static_cast<uint8_t>((x * 3 + y * 5 + c * 70) % 256 ^ ((x / 9 + y / 7) % 2) * 90);
    });
  };
  const auto cut = [](const std::vector<uint8_t>& whole, std::size_t percent) {
    return std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * percent / 100));
  };
  for (const int channels : {1, 3}) {
    SCOPED_TRACE(channels == 1 ? "grey" : "colour");
    const std::vector<uint8_t> whole = mediatest::WithoutStripSizes(dir / "scratch.tif", {scan(channels)}, TiffKind::Jpeg);
    EXPECT_EQ(img::ReadWholeImage(whole, 5000), 1);
    EXPECT_EQ(img::DecodeImage(whole).height, 400);
    for (const std::size_t percent : {60, 95, 99}) {
      SCOPED_TRACE("cut at " + std::to_string(percent) + " %");
      EXPECT_EQ(ErrorNumberOf([&] { img::ReadWholeImage(cut(whole, percent), 5000); }), img::kErrImageData);
      EXPECT_EQ(ErrorNumberOf([&] { img::DecodeImage(cut(whole, percent)); }), img::kErrImageData);
    }
  }
  const std::vector<uint8_t> three =
      mediatest::WithoutStripSizes(dir / "scratch.tif", {scan(3), scan(1), scan(3)}, TiffKind::Jpeg);
  EXPECT_EQ(img::ReadWholeImage(three, 5000), 3);
  for (std::size_t percent = 1; percent < 100; ++percent) {
    EXPECT_EQ(ErrorNumberOf([&] { img::ReadWholeImage(cut(three, percent), 5000); }), img::kErrImageData)
        << "3 pages cut at " << percent << " %";
  }
}

// TIFF layouts as writers make them, each written by libtiff: the whole
// file's reading (as stored, a row or a tile at a time) takes each of them
// whole, as the page decoder does, and refuses each cut in half.
TEST(ImageDecode, EveryTiffLayoutIsReadWhole) {
  const struct {
    const char* name;
    uint16_t compression, photometric, samples, bits, planar, predictor;
    uint32_t tile;  // 0: strips of 16 rows
  } cases[] = {
      {"RGB tiles under Deflate", COMPRESSION_ADOBE_DEFLATE, PHOTOMETRIC_RGB, 3, 8, PLANARCONFIG_CONTIG, 1, 64},
      {"RGB in separate planes under LZW", COMPRESSION_LZW, PHOTOMETRIC_RGB, 3, 8, PLANARCONFIG_SEPARATE, 1, 0},
      {"16-bit grey under Deflate with a predictor", COMPRESSION_ADOBE_DEFLATE, PHOTOMETRIC_MINISBLACK, 1, 16,
       PLANARCONFIG_CONTIG, 2, 0},
      {"16-bit RGB", COMPRESSION_NONE, PHOTOMETRIC_RGB, 3, 16, PLANARCONFIG_CONTIG, 1, 0},
      {"RGB with alpha under PackBits", COMPRESSION_PACKBITS, PHOTOMETRIC_RGB, 4, 8, PLANARCONFIG_CONTIG, 1, 0},
      {"CMYK under LZW", COMPRESSION_LZW, PHOTOMETRIC_SEPARATED, 4, 8, PLANARCONFIG_CONTIG, 1, 0},
      {"a palette", COMPRESSION_LZW, PHOTOMETRIC_PALETTE, 1, 8, PLANARCONFIG_CONTIG, 1, 0},
      {"JPEG in YCbCr", COMPRESSION_JPEG, PHOTOMETRIC_YCBCR, 3, 8, PLANARCONFIG_CONTIG, 1, 0},
      {"JPEG tiles in YCbCr", COMPRESSION_JPEG, PHOTOMETRIC_YCBCR, 3, 8, PLANARCONFIG_CONTIG, 1, 64},
      {"grey JPEG tiles", COMPRESSION_JPEG, PHOTOMETRIC_MINISBLACK, 1, 8, PLANARCONFIG_CONTIG, 1, 64},
  };
  testsupport::TempDir dir;
  constexpr uint32_t kWidth = 200;
  constexpr uint32_t kHeight = 150;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / "layout.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bits);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, c.planar);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
    if (c.predictor != 1) TIFFSetField(tif, TIFFTAG_PREDICTOR, c.predictor);
    if (c.compression == COMPRESSION_JPEG && c.photometric == PHOTOMETRIC_YCBCR) {
      TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    if (c.photometric == PHOTOMETRIC_RGB && c.samples == 4) {
      const uint16_t alpha[] = {EXTRASAMPLE_UNASSALPHA};
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, alpha);
    }
    std::vector<uint16_t> map(256);
    for (int i = 0; i < 256; ++i) map[static_cast<std::size_t>(i)] = static_cast<uint16_t>(i * 257);
    if (c.photometric == PHOTOMETRIC_PALETTE) TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
    const auto fill = [](std::vector<uint8_t>& buffer, uint32_t seed) {
      for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>((i * 7 + seed * 13) ^ (i / 50));
    };
    if (c.tile > 0) {
      TIFFSetField(tif, TIFFTAG_TILEWIDTH, c.tile);
      TIFFSetField(tif, TIFFTAG_TILELENGTH, c.tile);
      std::vector<uint8_t> tile(static_cast<std::size_t>(TIFFTileSize(tif)));
      for (ttile_t t = 0; t < TIFFNumberOfTiles(tif); ++t) {
        fill(tile, t);
        ASSERT_GE(TIFFWriteEncodedTile(tif, t, tile.data(), static_cast<tmsize_t>(tile.size())), 0);
      }
    } else {
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
      std::vector<uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tif)));
      const uint16_t planes = c.planar == PLANARCONFIG_SEPARATE ? c.samples : 1;
      for (uint16_t plane = 0; plane < planes; ++plane) {
        for (uint32_t y = 0; y < kHeight; ++y) {
          fill(row, y + plane);
          ASSERT_GE(TIFFWriteScanline(tif, row.data(), y, plane), 0);
        }
      }
    }
    TIFFClose(tif);
    const std::vector<uint8_t> bytes = mediatest::ReadBytes(path);
    EXPECT_EQ(img::ReadWholeImage(bytes, 1), 1);
    EXPECT_EQ(img::DecodeImage(bytes).width, static_cast<int>(kWidth));
    const std::vector<uint8_t> half(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
    EXPECT_EQ(ErrorNumberOf([&] { img::ReadWholeImage(half, 1); }), img::kErrImageData);
  }
}

TEST(ImageDecode, MultiPageTiffCountsPagesAndReadsTheChosenOne) {
  testsupport::TempDir dir;
  const std::string path = dir / "pages.tif";
  mediatest::WriteTiff(path,
                       {mediatest::BlackBox(64, 40, 0, 0, 8, 8), mediatest::BlackBox(100, 30, 50, 10, 60, 20),
                        mediatest::BlackBox(20, 90, 0, 0, 1, 1)},
                       TiffKind::FaxG4);
  const auto bytes = mediatest::ReadBytes(path);
  EXPECT_EQ(img::CountPages(bytes), 3);
  const img::Bitmap second = img::DecodeImage(bytes, 1);
  EXPECT_EQ(second.width, 100);
  EXPECT_EQ(second.height, 30);
  EXPECT_EQ(Sample(second, 55, 15), 0);
  EXPECT_EQ(Sample(second, 5, 5), 255);
  EXPECT_TRUE(second.IsBilevel());
  EXPECT_EQ(img::DecodeImage(bytes, 2).height, 90);
  EXPECT_EQ(ErrorNumberOf([&] { img::DecodeImage(bytes, 3); }), com::kErrSubscriptOutOfRange);
  // Formats without pages have just the one.
  mediatest::WritePng(dir / "one.png", Grey(4, 4));
  EXPECT_EQ(img::CountPages(mediatest::ReadBytes(dir / "one.png")), 1);
  EXPECT_EQ(ErrorNumberOf([&] { img::DecodeImage(mediatest::ReadBytes(dir / "one.png"), 1); }),
            com::kErrSubscriptOutOfRange);
}

TEST(ImageDecode, ResolutionIsReadAndWritten) {
  testsupport::TempDir dir;
  mediatest::WriteTiff(dir / "a.tif", {Grey(16, 16)}, TiffKind::FaxG4, 300);
  mediatest::WritePng(dir / "a.png", Grey(16, 16), nullptr, 200);
  mediatest::WritePng(dir / "b.png", Grey(16, 16));
  img::Bitmap b = Grey(16, 16);
  b.dpiX = b.dpiY = 150;
  mediatest::WriteBytes(dir / "a.jpg", img::EncodeJpeg(b, 80));
  EXPECT_DOUBLE_EQ(img::LoadImageFile(dir / "a.tif").dpiX, 300);
  EXPECT_NEAR(img::LoadImageFile(dir / "a.png").dpiY, 200, 0.1);
  EXPECT_DOUBLE_EQ(img::LoadImageFile(dir / "b.png").dpiX, img::kDefaultDpi);
  EXPECT_DOUBLE_EQ(img::LoadImageFile(dir / "a.jpg").dpiX, 150);
}

TEST(ImageDecode, TransparentPixelsBecomeWhite) {
  testsupport::TempDir dir;
  const img::Bitmap black = mediatest::MakeBitmap(10, 10, 3, [](int, int, int) -> uint8_t { return 0; });
  mediatest::WritePng(dir / "a.png", black, [](int x, int) -> uint8_t { return x < 5 ? 0 : 255; });
  const img::Bitmap png = img::LoadImageFile(dir / "a.png");
  EXPECT_EQ(Sample(png, 1, 1, 0), 255);
  EXPECT_EQ(Sample(png, 8, 1, 0), 0);

  const img::Bitmap twoColours =
      mediatest::MakeBitmap(10, 10, 3, [](int x, int, int) -> uint8_t { return x < 5 ? 0 : 90; });
  mediatest::WriteGif(dir / "a.gif", twoColours, false, 0);  // palette entry 0 is the black of the left half
  const img::Bitmap gif = img::LoadImageFile(dir / "a.gif");
  EXPECT_EQ(Sample(gif, 1, 1), 255);
  EXPECT_EQ(Sample(gif, 8, 1), 90);
}

TEST(ImageDecode, BrokenInputRaisesComErrors) {
  testsupport::TempDir dir;
  mediatest::WritePng(dir / "ok.png", Colour(200, 150));
  mediatest::WriteTiff(dir / "ok.tif", {mediatest::BlackBox(400, 300, 10, 10, 390, 290)}, TiffKind::FaxG4);
  mediatest::WriteGif(dir / "ok.gif", Colour(200, 150));
  mediatest::WriteBytes(dir / "ok.jpg", img::EncodeJpeg(Colour(200, 150), 90));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int error;
  };
  auto truncated = [&](const char* file, std::size_t keep) {
    auto bytes = mediatest::ReadBytes(dir / file);
    bytes.resize(keep == 0 ? bytes.size() / 2 : keep);
    return bytes;
  };
  // A PNG header claiming 100000 x 100000 pixels.
  std::vector<uint8_t> huge = mediatest::ReadBytes(dir / "ok.png");
  for (const int at : {16, 20}) {
    huge[at] = 0x00, huge[at + 1] = 0x01, huge[at + 2] = 0x86, huge[at + 3] = 0xA0;
  }
  const Case cases[] = {
      {"truncated png", truncated("ok.png", 0), img::kErrImageData},
      {"truncated tiff", truncated("ok.tif", 0), img::kErrImageData},
      {"truncated gif", truncated("ok.gif", 0), img::kErrImageData},
      {"truncated jpeg", truncated("ok.jpg", 0), img::kErrImageData},
      {"jpeg header only", truncated("ok.jpg", 20), img::kErrImageData},
      {"tiff magic only", {'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F}, img::kErrImageData},
      {"huge png", huge, img::kErrImageData},
      {"garbage", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}, img::kErrImageFormat},
      {"empty", {}, img::kErrImageFormat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorNumberOf([&] { img::DecodeImage(c.bytes); }), c.error);
  }
  const com::ComError missing = testsupport::ErrorOf([&] { img::LoadImageFile(dir / "missing.png"); });
  EXPECT_EQ(missing.Number(), com::kErrFileNotFound);
  EXPECT_NE(missing.Description().find("missing.png"), std::string::npos);
}

// libjpeg reads what a JPEG's data segment is missing as grey and only
// warns: a picture whose data is half zeros (a download whose second half
// never came) or ends early at the end marker is refused, as a cut one is;
// in a detailed picture the zeros decode as valid codes and every block is
// read long before the marker, thousands of the data's bytes unread;
// stray bytes before a marker, as some scanners leave them, are no damage.
// A PNG is whole with every chunk up to its IEND, which the reader never
// reaches: one cut anywhere in its last 64 bytes (the text after the image
// data, IEND) is refused.
TEST(ImageDecode, APictureWithDataMissingIsRefused) {
  const std::vector<uint8_t> jpeg = img::EncodeJpeg(Colour(200, 150), 90);
  const std::vector<uint8_t> halfZeros = mediatest::ScanHalfZeroed(jpeg);
  const std::vector<uint8_t> detailedHalfZeros =
      mediatest::ScanHalfZeroed(img::EncodeJpeg(mediatest::MakeBitmap(200, 150, 3, [](int x, int y, int c) {
                                                  return static_cast<uint8_t>((x * 7919 + y * 104729 + c * 31) *
                                                                              2654435761u >> 24);
                                                }),
                                                90));
  const std::size_t data = mediatest::ScanDataAt(jpeg);
  const std::size_t end = jpeg.size() - 2;  // the end marker
  std::vector<uint8_t> endedEarly(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(data + (end - data) / 2));
  endedEarly.insert(endedEarly.end(), {0xFF, 0xD9});
  std::vector<uint8_t> stray = jpeg;
  const uint8_t quantTables[] = {0xFF, 0xDB};
  const std::size_t tables = static_cast<std::size_t>(
      std::search(stray.begin(), stray.end(), std::begin(quantTables), std::end(quantTables)) - stray.begin());
  stray.insert(stray.begin() + static_cast<std::ptrdiff_t>(tables), 3, 0);

  testsupport::TempDir dir;
  mediatest::WritePng(dir / "text.png", Colour(200, 150));
  const std::vector<uint8_t> png = mediatest::WithChunkBeforeEnd(mediatest::ReadBytes(dir / "text.png"), "tEXt",
                                                                 std::string("Comment") + '\0' + "an office scanner");
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    int error;
  };
  std::vector<Case> cases = {
      {"a whole JPEG", jpeg, 0},
      {"a JPEG whose data is half zeros", halfZeros, img::kErrImageData},
      {"a detailed JPEG whose data is half zeros", detailedHalfZeros, img::kErrImageData},
      {"a JPEG whose data ends early", endedEarly, img::kErrImageData},
      {"a JPEG with stray bytes before a marker", stray, 0},
      {"a whole PNG with text after its data", png, 0},
  };
  for (std::size_t cut = 1; cut <= 64; ++cut) {
    cases.push_back({"a PNG without its last " + std::to_string(cut) + " bytes",
                     std::vector<uint8_t>(png.begin(), png.end() - static_cast<std::ptrdiff_t>(cut)),
                     img::kErrImageData});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorNumberOf([&] { img::DecodeImage(c.bytes); }), c.error);
    EXPECT_EQ(ErrorNumberOf([&] { img::ReadWholeImage(c.bytes, 5000); }), c.error);
  }
}

TEST(ImageEncode, HigherQualityGivesLargerFiles) {
  const img::Bitmap picture = mediatest::MakeBitmap(200, 150, 3, [](int x, int y, int c) -> uint8_t {
    return static_cast<uint8_t>((x * 7 + y * 13 + c * 50 + (x * y) % 31) & 0xFF);
  });
  const std::size_t low = img::EncodeJpeg(picture, 20).size();
  const std::size_t mid = img::EncodeJpeg(picture, 60).size();
  const std::size_t high = img::EncodeJpeg(picture, 95).size();
  EXPECT_LT(low, mid);
  EXPECT_LT(mid, high);
  EXPECT_EQ(ErrorNumberOf([] { img::EncodeJpeg(img::Bitmap{}, 80); }), com::kErrInvalidArgument);
}

}  // namespace
