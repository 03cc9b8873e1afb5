/*
 * Supplies tests with pictures and files: bitmaps are computed from functions, then encoded
 * through libpng, libjpeg, libtiff or giflib, or put together byte by byte where a layout is
 * wanted that the library calls here do not give. Byte-level helpers edit finished PNG and JPEG
 * data held in memory, and WithoutStripSizes rewrites libtiff's output around its compressed
 * strips. HandTiff is the one piece with lasting state, a growing buffer plus the place of the
 * link that its next page must fill in. The remaining functions move bytes to and from disk and
 * run command-line PDF tools through Run, reading their answers out of the captured text.
 */
#include "tests/media/media_fixtures.h"

#include <gif_lib.h>
#include <png.h>
#include <sys/wait.h>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <stdexcept>

// After <cstdio>: jpeglib.h uses size_t and FILE without declaring them.
#include <jpeglib.h>

namespace mediatest {

// Samples are interleaved, so with 3 channels the second sample of the pixel at x = 2 sits at 2 *
// 3 + 1 = 7 in its row. f is called once per sample, row by row from the top, which matters to a
// function that keeps state.
img::Bitmap MakeBitmap(int width, int height, int channels, const std::function<uint8_t(int, int, int)>& f) {
  img::Bitmap b = img::Bitmap::Create(width, height, channels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) b.Row(y)[x * channels + c] = f(x, y, c);
    }
  }
  return b;
}

img::Bitmap BlackBox(int width, int height, int x0, int y0, int x1, int y1) {
  // The far edges are outside the box: x0 = 2, x1 = 5 blackens columns 2, 3 and 4. A box reaching
  // past the picture is cut off at its edge, and one with x1 <= x0 leaves the page white.
  return MakeBitmap(width, height, 1,
                    [=](int x, int y, int) -> uint8_t { return x >= x0 && x < x1 && y >= y0 && y < y1 ? 0 : 255; });
}

namespace {

// The CRC-32 that PNG chunks carry, worked bit by bit without a table: the register starts as all
// ones and is inverted at the end.
uint32_t Crc32(const uint8_t* data, std::size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // mixed in only for a set bit, without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Most significant byte first, as PNG stores its integers: 2835 (0x0B13) goes out as 00 00 0B 13.
void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

}  // namespace

// Builds a chunk as length, type, data and CRC. The input must end exactly with its IEND chunk,
// since the place of insertion is counted back from the end and not searched for.
std::vector<uint8_t> WithChunkBeforeEnd(const std::vector<uint8_t>& png, const std::string& type,
                                        const std::string& data) {
  std::vector<uint8_t> chunk;
  // The length counts the data alone, not the type or the CRC.
  PutBe32(chunk, static_cast<uint32_t>(data.size()));
  const std::size_t typeAt = chunk.size();
  chunk.insert(chunk.end(), type.begin(), type.end());
  chunk.insert(chunk.end(), data.begin(), data.end());
  // The CRC covers type and data but not the length, so it starts at typeAt, which is 4 here.
  PutBe32(chunk, Crc32(chunk.data() + typeAt, chunk.size() - typeAt));
  std::vector<uint8_t> out = png;
  out.insert(out.end() - 12, chunk.begin(), chunk.end());  // IEND is the last 12 bytes
  return out;
}

// Walks the marker segments that follow the two-byte start marker. Each step stands on a marker,
// whose big-endian length counts its own two bytes but not the marker's: a segment at 2 with
// length 16 puts the next at 2 + 2 + 16 = 20. Without a scan header the result is the file size,
// which ScanHalfZeroed turns into an exception.
std::size_t ScanDataAt(const std::vector<uint8_t>& jpeg) {
  for (std::size_t at = 2; at + 4 <= jpeg.size();) {
    const std::size_t length = (std::size_t{jpeg[at + 2]} << 8) | jpeg[at + 3];
    // 0xDA is the start-of-scan marker. Its header has a length like the others, and the coded
    // data follows without one.
    if (jpeg[at + 1] == 0xDA) return at + 2 + length;
    at += 2 + length;
  }
  return jpeg.size();
}

std::vector<uint8_t> ScanHalfZeroed(const std::vector<uint8_t>& jpeg) {
  const std::size_t data = ScanDataAt(jpeg);
  const std::size_t end = jpeg.size() - 2;  // the end marker
  // Also reached when ScanDataAt found no scan and returned the file size.
  if (data >= end) throw std::runtime_error("no scan data");
  std::vector<uint8_t> out = jpeg;
  // With data at 600 and the end marker at 1000, bytes 800 to 999 become zero. The end marker
  // stays, so the file still closes as a complete JPEG does.
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(data + (end - data) / 2),
            out.begin() + static_cast<std::ptrdiff_t>(end), 0);
  return out;
}

// Compresses one flat row again and again into a buffer that libjpeg allocates, then copies it
// into a vector. The libjpeg calls depend on their order: error handler, create, destination,
// input description, defaults, overrides, start.
std::vector<uint8_t> BlankJpeg(int width, int height, int components, bool progressive, int lumaH, int lumaV) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  // Set before jpeg_create_compress, which may already need to report an error through it.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and enlarges this buffer itself; out and size hold their final values only
  // after jpeg_finish_compress.
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  // Reads in_color_space to choose the file's colour space and component table, so it comes after
  // that field is set and before the sampling factors, which it would otherwise overwrite.
  jpeg_set_defaults(&cinfo);
  cinfo.comp_info[0].h_samp_factor = lumaH;
  cinfo.comp_info[0].v_samp_factor = lumaV;
  // With the other components at 1 x 1, the first one's factors are directly the ratio between
  // luma and chroma. A grey picture has no others and skips the loop.
  for (int c = 1; c < components; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  // The scan script depends on the components, so it is made once the defaults have filled them
  // in.
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  // One row of the value 180 in each channel serves for the whole height; libjpeg advances
  // next_scanline as it takes it.
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * components, 180);
  JSAMPROW rows[1] = {row.data()};
  while (cinfo.next_scanline < cinfo.image_height) jpeg_write_scanlines(&cinfo, rows, 1);
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // jpeg_destroy_compress leaves the output buffer to the caller, so it is copied here and then
  // released with free, matching libjpeg's malloc.
  std::vector<uint8_t> jpeg(out, out + size);
  std::free(out);
  return jpeg;
}

// Encodes in memory through libpng's simplified interface, so that the density chunk can be
// spliced in before the bytes reach the disk in a single write.
void WritePng(const std::string& path, const img::Bitmap& b, const std::function<uint8_t(int, int)>& alpha,
              double dpi) {
  png_image image;
  // The simplified interface wants the structure zeroed, with only version and the picture's
  // description filled in.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(b.width);
  image.height = static_cast<png_uint_32>(b.height);
  std::vector<uint8_t> pixels;
  const int outChannels = b.channels + (alpha ? 1 : 0);
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      // Alpha follows the colour samples of its pixel, the order that the GA and RGBA formats
      // chosen below expect.
      for (int c = 0; c < b.channels; ++c) pixels.push_back(b.Row(y)[x * b.channels + c]);
      if (alpha) pixels.push_back(alpha(x, y));
    }
  }
  image.format =
      b.channels == 1 ? (alpha ? PNG_FORMAT_GA : PNG_FORMAT_GRAY) : (alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB);
  // The first call has no buffer and only reports how many bytes are needed; the second one writes
  // them. Both must get the same pixels and stride.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), b.width * outChannels, nullptr)) {
    throw std::runtime_error("png size");
  }
  std::vector<uint8_t> bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), b.width * outChannels, nullptr)) {
    throw std::runtime_error(image.message);
  }
  // size now holds the number of bytes really written, so any excess is dropped.
  bytes.resize(size);
  if (dpi > 0) {
    // pHYs right after IHDR (8-byte signature + 25-byte IHDR chunk).
    std::vector<uint8_t> chunk;
    // Nine data bytes: two 4-byte densities and one byte for the unit.
    PutBe32(chunk, 9);
    const std::size_t typeAt = chunk.size();
    for (const char c : std::string("pHYs")) chunk.push_back(static_cast<uint8_t>(c));
    // PNG counts pixels per metre and an inch is 0.0254 m: 300 dpi gives 11811.02, rounded to
    // 11811.
    const auto ppm = static_cast<uint32_t>(dpi / 0.0254 + 0.5);
    PutBe32(chunk, ppm);
    PutBe32(chunk, ppm);
    // Unit 1 is the metre; 0 would leave the densities as a bare aspect ratio.
    chunk.push_back(1);
    PutBe32(chunk, Crc32(chunk.data() + typeAt, chunk.size() - typeAt));
    // pHYs has to stand before the image data, which is why WithChunkBeforeEnd cannot be used for
    // it.
    bytes.insert(bytes.begin() + 33, chunk.begin(), chunk.end());
  }
  WriteBytes(path, bytes);
}

// For each page the tags are set first, then the rows written, then the directory closed. The
// compression must be known before the first row, because libtiff encodes rows as they arrive.
void WriteTiff(const std::string& path, const std::vector<img::Bitmap>& pages, TiffKind kind, double dpi,
               const char* openMode) {
  TIFF* tif = TIFFOpen(path.c_str(), openMode);
  if (tif == nullptr) throw std::runtime_error("TIFFOpen " + path);
  for (const img::Bitmap& b : pages) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(b.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(b.height));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Makes the whole page one strip. WithoutStripSizes counts on this, as it reads strip 0 and
    // nothing else.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(b.height));
    if (dpi > 0) {
      TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(dpi));
      TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(dpi));
      TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    if (pages.size() > 1) TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    std::vector<uint8_t> line;
    if (kind == TiffKind::Jpeg) {
      TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
      TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, b.channels);
      TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
      // Each strip a whole JPEG, its tables in it.
      TIFFSetField(tif, TIFFTAG_JPEGTABLESMODE, 0);
      // This and the two other JPEG settings are libtiff's own pseudo-tags, which exist only once
      // COMPRESSION_JPEG has been set.
      TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
      if (b.channels == 3) {
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        // The rows handed over are RGB; this mode has libtiff convert them to the YCbCr declared
        // as the page's photometric.
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
      } else {
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
      }
      for (int y = 0; y < b.height; ++y) {
        // TIFFWriteScanline takes a writable buffer, so it is given a copy of the row and not the
        // bitmap's own memory.
        line.assign(b.Row(y), b.Row(y) + b.Stride());
        TIFFWriteScanline(tif, line.data(), static_cast<uint32_t>(y), 0);
      }
    } else if (kind == TiffKind::Lzw || kind == TiffKind::PackBits) {
      TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
      TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, b.channels);
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, b.channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
      TIFFSetField(tif, TIFFTAG_COMPRESSION, kind == TiffKind::Lzw ? COMPRESSION_LZW : COMPRESSION_PACKBITS);
      for (int y = 0; y < b.height; ++y) {
        line.assign(b.Row(y), b.Row(y) + b.Stride());
        TIFFWriteScanline(tif, line.data(), static_cast<uint32_t>(y), 0);
      }
    } else {
      // Only the two fax kinds reach this branch. It reads one sample per pixel, so the bitmaps
      // must have a single channel.
      TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
      TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
      TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
      TIFFSetField(tif, TIFFTAG_COMPRESSION, kind == TiffKind::FaxG4 ? COMPRESSION_CCITTFAX4 : COMPRESSION_CCITTFAX3);
      // Group 3 codes lines one-dimensionally unless told otherwise; this option allows
      // two-dimensional coding.
      if (kind == TiffKind::FaxG3) TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_2DENCODING);
      for (int y = 0; y < b.height; ++y) {
        // Rounded up to whole bytes: a width of 10 takes 2 bytes, and the 6 spare bits stay 0,
        // which is white.
        line.assign((b.width + 7) / 8, 0);
        for (int x = 0; x < b.width; ++x) {
          // The leftmost pixel is the highest bit: x = 10 falls in byte 1 with mask 0x20. Samples
          // below 128 count as black.
          if (b.Row(y)[x] < 128) line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));  // 1 = black
        }
        TIFFWriteScanline(tif, line.data(), static_cast<uint32_t>(y), 0);
      }
    }
    // Finishes this page and starts an empty directory, so tags do not carry over and are set
    // again for the next page.
    TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
}

namespace {

// Works in two passes: the first gathers one palette over all the frames and turns their pixels
// into indices, the second writes the file. At least one frame is needed, as the first gives the
// screen size.
void WriteGifFrames(const std::string& path, const std::vector<img::Bitmap>& frames, bool interlaced,
                    int transparentIndex) {
  std::map<std::array<uint8_t, 3>, int> palette;
  std::vector<std::vector<GifPixelType>> indices;
  for (const img::Bitmap& b : frames) {
    indices.emplace_back();
    for (int y = 0; y < b.height; ++y) {
      for (int x = 0; x < b.width; ++x) {
        const uint8_t* p = b.Row(y) + x * b.channels;
        const std::array<uint8_t, 3> rgb =
            b.channels == 1 ? std::array<uint8_t, 3>{p[0], p[0], p[0]} : std::array<uint8_t, 3>{p[0], p[1], p[2]};
        // Colours are numbered as they are first met, so index 0 is the top-left pixel of the
        // first frame; that is how a caller can tell what transparentIndex means. A colour already
        // known keeps its number.
        auto [it, added] = palette.emplace(rgb, static_cast<int>(palette.size()));
        indices.back().push_back(static_cast<GifPixelType>(it->second));
      }
    }
  }
  // Checked before the file is opened. Past 256 colours the narrowed indices would have wrapped
  // round, but they are never written.
  if (palette.size() > 256) throw std::runtime_error("too many colours for GIF");
  // giflib wants a colour map whose size is a power of two, so unused entries are filled with
  // black.
  std::vector<GifColorType> colours(256, GifColorType{0, 0, 0});
  for (const auto& [rgb, index] : palette) colours[index] = GifColorType{rgb[0], rgb[1], rgb[2]};
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (gif == nullptr) throw std::runtime_error("EGifOpenFileName");
  // Graphics control extensions belong to GIF89a. The version goes out with the screen descriptor,
  // so it is chosen before that.
  EGifSetGifVersion(gif, true);
  const img::Bitmap& first = frames.front();
  EGifPutScreenDesc(gif, first.width, first.height, 8, 0, map);
  for (std::size_t f = 0; f < frames.size(); ++f) {
    const img::Bitmap& b = frames[f];
    // A single opaque picture gets no control extension at all.
    if (transparentIndex >= 0 || frames.size() > 1) {
      // A tenth of a second per frame; the transparent entry when there is one.
      const GifByteType gce[4] = {static_cast<GifByteType>(transparentIndex >= 0 ? 1 : 0),
                                  static_cast<GifByteType>(frames.size() > 1 ? 10 : 0), 0,
                                  static_cast<GifByteType>(transparentIndex >= 0 ? transparentIndex : 0)};
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
    }
    EGifPutImageDesc(gif, 0, 0, b.width, b.height, interlaced, nullptr);
    std::vector<int> order;
    if (interlaced) {
      // giflib stores lines in the order it is given, so the four GIF passes are laid out here.
      // Ten rows go out as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
      for (const auto& [start, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}}) {
        for (int y = start; y < b.height; y += step) order.push_back(y);
      }
    } else {
      for (int y = 0; y < b.height; ++y) order.push_back(y);
    }
    for (const int y : order) EGifPutLine(gif, indices[f].data() + static_cast<std::size_t>(y) * b.width, b.width);
  }
  EGifCloseFile(gif, &error);
  // giflib keeps its own copy of the map in the file object, so this one is freed separately.
  GifFreeMapObject(map);
}

}  // namespace

// Lets libtiff do the compression, takes the raw strips back out of the scratch file and lays new
// directories around them. The scratch file remains afterwards, and its resolution tags are not
// carried over.
std::vector<uint8_t> WithoutStripSizes(const std::string& scratch, const std::vector<img::Bitmap>& pages,
                                       TiffKind kind) {
  if (kind != TiffKind::FaxG4 && kind != TiffKind::Jpeg) throw std::logic_error("G4 or JPEG pages only");
  WriteTiff(scratch, pages, kind, 200, "wl");
  std::vector<std::vector<uint8_t>> strips;
  TIFF* tif = TIFFOpen(scratch.c_str(), "r");
  if (tif == nullptr) throw std::runtime_error("TIFFOpen " + scratch);
  do {
    strips.emplace_back(static_cast<std::size_t>(TIFFRawStripSize(tif, 0)));
    // The pages were written in order, so strips[n] belongs to pages[n] in the loop below.
    TIFFReadRawStrip(tif, 0, strips.back().data(), static_cast<tmsize_t>(strips.back().size()));
  } while (TIFFReadDirectory(tif));
  TIFFClose(tif);

  // Little-endian mark, the number 42, and the first directory at offset 8, directly after this
  // header.
  std::vector<uint8_t> out = {'I', 'I', 42, 0, 8, 0, 0, 0};
  const auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  for (std::size_t n = 0; n < pages.size(); ++n) {
    const img::Bitmap& b = pages[n];
    const bool fax = kind == TiffKind::FaxG4;
    const bool colour = b.channels == 3;
    struct Entry {
      uint16_t tag, type;
      uint32_t count, value;
    };
    // Directory entries must ascend by tag. StripOffsets is at position 5 and gets its value
    // below, so an entry added before it would have to move that index too.
    std::vector<Entry> entries = {
        {TIFFTAG_IMAGEWIDTH, TIFF_LONG, 1, static_cast<uint32_t>(b.width)},
        {TIFFTAG_IMAGELENGTH, TIFF_LONG, 1, static_cast<uint32_t>(b.height)},
        {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 1, fax ? 1u : 8u},
        {TIFFTAG_COMPRESSION, TIFF_SHORT, 1, fax ? uint32_t{COMPRESSION_CCITTFAX4} : uint32_t{COMPRESSION_JPEG}},
        {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, 1,
         fax ? uint32_t{PHOTOMETRIC_MINISWHITE} : colour ? uint32_t{PHOTOMETRIC_YCBCR} : uint32_t{PHOTOMETRIC_MINISBLACK}},
        {TIFFTAG_STRIPOFFSETS, TIFF_LONG, 1, 0},
        {TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 1, static_cast<uint32_t>(b.channels)},
        {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, 1, static_cast<uint32_t>(b.height)},
    };
    // Two SHORT values packed into one field: 0x00020002 is stored as 02 00 02 00. Its tag is the
    // highest, so appending keeps the order.
    if (colour) entries.push_back({TIFFTAG_YCBCRSUBSAMPLING, TIFF_SHORT, 2, 2 | 2 << 16});
    const auto directory = static_cast<uint32_t>(out.size());
    // Two bytes for the entry count, 12 per entry and 4 for the next link: the first fax page has
    // 8 entries, so its strip begins at 8 + 2 + 96 + 4 = 110.
    const uint32_t data = directory + 2 + static_cast<uint32_t>(entries.size()) * 12 + 4;
    entries[5].value = data;
    put(static_cast<uint32_t>(entries.size()), 2);
    for (const Entry& e : entries) {
      put(e.tag, 2);
      put(e.type, 2);
      put(e.count, 4);
      put(e.value, 4);
    }
    const bool last = n + 1 == pages.size();
    // The next directory must start at an even offset: a strip of 57 bytes at 110 puts it at 168,
    // and the padding byte added below makes that true. The last page links to 0 and gets no
    // padding, so the file ends with its strip.
    put(last ? 0 : data + static_cast<uint32_t>(strips[n].size() + strips[n].size() % 2), 4);
    out.insert(out.end(), strips[n].begin(), strips[n].end());
    if (!last && out.size() % 2 != 0) out.push_back(0);
  }
  return out;
}

std::vector<uint8_t> FaxWithoutStripSizes(const std::string& scratch, uint32_t width, uint32_t height) {
  // Cells of 7 x 5 pixels, one in three black and shifted by a cell at each band, so the coder
  // meets many changes of colour.
  const img::Bitmap page = MakeBitmap(static_cast<int>(width), static_cast<int>(height), 1,
                                      [](int x, int y, int) -> uint8_t { return (x / 7 + y / 5) % 3 == 0 ? 0 : 255; });
  return WithoutStripSizes(scratch, {page}, TiffKind::FaxG4);
}

void WriteGif(const std::string& path, const img::Bitmap& b, bool interlaced, int transparentIndex) {
  WriteGifFrames(path, {b}, interlaced, transparentIndex);
}

void WriteGif(const std::string& path, const std::vector<img::Bitmap>& frames) {
  WriteGifFrames(path, frames, false, -1);
}

// The first directory's offset, at byte 4, stays 0 until AddPage fills it in; link_ starts out
// pointing there.
HandTiff::HandTiff() : out_{'I', 'I', 42, 0, 0, 0, 0, 0} {}

// The returned offset can serve as an entry's value, for example as a strip offset. At a size of 9
// a padding byte is added and the data goes to 10.
uint32_t HandTiff::Put(const std::vector<uint8_t>& bytes) {
  if (out_.size() % 2 != 0) out_.push_back(0);
  const auto at = static_cast<uint32_t>(out_.size());
  out_.insert(out_.end(), bytes.begin(), bytes.end());
  return at;
}

// Goes over the entries twice: values too long for their field must be placed first, because
// nothing may come between the entries once the directory has begun.
void HandTiff::AddPage(const std::vector<Entry>& entries) {
  const auto little = [](uint32_t value, int bytes) {
    std::vector<uint8_t> out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return out;
  };
  std::vector<std::vector<uint8_t>> fields;
  for (const Entry& e : entries) {
    // Types other than SHORT and LONG are written as one byte per value.
    const int unit = e.type == TIFF_SHORT ? 2 : e.type == TIFF_LONG ? 4 : 1;
    std::vector<uint8_t> bytes;
    for (const uint32_t v : e.values) {
      const std::vector<uint8_t> one = little(v, unit);
      bytes.insert(bytes.end(), one.begin(), one.end());
    }
    // Four bytes still fit in the entry: two SHORTs stay inside, while three take 6 bytes and are
    // replaced by their offset. Shorter values are filled up with zeros on the right.
    if (bytes.size() > 4) bytes = little(Put(bytes), 4);
    bytes.resize(4, 0);
    fields.push_back(bytes);
  }
  const uint32_t directory = Put(little(static_cast<uint32_t>(entries.size()), 2));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    for (const auto& part : {little(entries[i].tag, 2), little(entries[i].type, 2),
                             little(static_cast<uint32_t>(entries[i].values.size()), 4), fields[i]}) {
      out_.insert(out_.end(), part.begin(), part.end());
    }
  }
  const std::vector<uint8_t> at = little(directory, 4);
  // Fills in the link left by the previous page, or the header's for the first one. link_ then
  // moves to the four zero bytes appended below, which mark the end of the chain until another
  // page is added.
  std::copy(at.begin(), at.end(), out_.begin() + static_cast<std::ptrdiff_t>(link_));
  link_ = out_.size();
  out_.insert(out_.end(), 4, 0);
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file that could not be opened has already put the stream in a failed state, so this one test
  // covers both opening and writing.
  if (!out) throw std::runtime_error("write " + path);
}

// A file that cannot be opened gives an empty vector and no exception.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteTruncated(const std::string& from, const std::string& to, std::size_t n) {
  std::vector<uint8_t> bytes = ReadBytes(from);
  // The minimum keeps resize from padding with zeros: asking for 500 bytes of a 300-byte file
  // copies 300.
  bytes.resize(std::min(n, bytes.size()));
  WriteBytes(to, bytes);
}

std::string Quote(const std::string& argument) {
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so each quote closes the string, adds an escaped
  // one and opens it again: it's becomes 'it'\''s'. An empty argument becomes '' and still counts
  // as one.
  for (const char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Reads the output to its end before waiting, so a command that prints more than the pipe holds is
// not left blocked. The status stays -1 when no process could be started or a signal ended it.
CommandResult Run(const std::string& commandLine) {
  CommandResult result;
  FILE* pipe = ::popen((commandLine + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) result.output.append(buf, n);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::vector<Bookmark> ReadBookmarks(const std::string& pdf) {
  const CommandResult r = Run("qpdf --json --json-key=outlines " + Quote(pdf));
  // qpdf also exits with a nonzero status for mere warnings, so a file it had to repair throws
  // here too.
  if (r.status != 0) throw std::runtime_error("qpdf --json: " + r.output);
  const nlohmann::json json = nlohmann::json::parse(r.output);
  std::vector<Bookmark> marks;
  for (const auto& item : json.at("outlines")) {
    const auto& page = item.at("destpageposfrom1");
    // An item without a target page has no number in this field and gets page 0, which no real
    // page has.
    marks.push_back({item.at("title").get<std::string>(), page.is_number() ? page.get<int>() : 0});
  }
  return marks;
}

int PdfInfoPages(const std::string& pdf) {
  const CommandResult r = Run("pdfinfo " + Quote(pdf));
  std::smatch m;
  // Matches the line "Pages:" with its run of spaces and captures the digits after it.
  if (r.status != 0 || !std::regex_search(r.output, m, std::regex(R"(Pages:\s+(\d+))"))) return -1;
  return std::stoi(m[1].str());
}

bool QpdfCheckClean(const std::string& pdf, std::string* report) {
  const CommandResult r = Run("qpdf --check " + Quote(pdf));
  // Filled in before the verdict, so the caller has qpdf's text on failure as well.
  if (report != nullptr) *report = r.output;
  return r.status == 0 && r.output.find("WARNING") == std::string::npos;
}

}  // namespace mediatest
