// TIFF decoding over libtiff, reading from memory. Bilevel pages (the CCITT
// G3/G4 fax pages patent offices serve) take a direct path; everything else
// goes through libtiff's RGBA reader, which knows every photometric kind.

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/image/codecs.h"
#include "platform/image/image_error.h"
#include "platform/image/tiff_reader.h"

namespace img::detail {

namespace {

constexpr char kSource[] = "img.DecodeImage";

// Resolution in dots per inch for one axis. The test is written as !(value > 0) so that NaN falls
// back to kDefaultDpi too, along with a missing, zero or negative value. A value per centimetre is
// scaled, so 100 becomes 254; a unit that is neither inch nor centimetre gives no usable scale and
// also takes the default.
double Dpi(TIFF* tif, ttag_t tag) {
  float value = 0;
  uint16_t unit = RESUNIT_INCH;
  if (TIFFGetField(tif, tag, &value) != 1 || !(value > 0)) return kDefaultDpi;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (unit == RESUNIT_INCH) return value;
  if (unit == RESUNIT_CENTIMETER) return value * 2.54;
  return kDefaultDpi;
}

// 8 grey samples for each byte of packed 1-bit data.
std::array<std::array<uint8_t, 8>, 256> BitExpansion(bool oneIsBlack) {
  std::array<std::array<uint8_t, 8>, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      // The highest bit is the leftmost pixel. With oneIsBlack, byte 0x80 expands to one 0
      // followed by seven 255s; without it, to one 255 and seven 0s.
      const bool set = (byte >> (7 - bit)) & 1;
      table[byte][bit] = (set == oneIsBlack) ? 0 : 255;
    }
  }
  return table;
}

void ReadBilevel(TIFF* tif, const TiffSource& src, uint16_t photometric, Bitmap* out) {
  // Both tables are built once, on the first call, and shared by later pages.
  static const auto kMinIsWhite = BitExpansion(true);
  static const auto kMinIsBlack = BitExpansion(false);
  const auto& table = photometric == PHOTOMETRIC_MINISWHITE ? kMinIsWhite : kMinIsBlack;
  const tmsize_t lineSize = TIFFScanlineSize(tif);
  // The copying below indexes line up to the byte holding the last pixel, so a shorter scanline
  // has to be refused here. A width of 17 needs 3 bytes.
  if (lineSize < (out->width + 7) / 8) RaiseTiff(src, "bad scanline size");
  std::vector<uint8_t> line(static_cast<std::size_t>(lineSize));
  const int fullBytes = out->width / 8;
  const int restBits = out->width % 8;
  for (int y = 0; y < out->height; ++y) {
    if (TIFFReadScanline(tif, line.data(), static_cast<uint32_t>(y), 0) < 0) RaiseTiff(src, "cannot read scanline");
    // libtiff can report damage through its handlers and still return success for the row, so the
    // record is looked at after each one. Damage noted earlier, even while opening, stops the page
    // at its first row.
    RaiseIfDamaged(src);
    uint8_t* row = out->Row(y);
    for (int i = 0; i < fullBytes; ++i) std::copy_n(table[line[i]].data(), 8, row + i * 8);
    // The last byte of a row may be only partly used: a width of 17 gives 2 full bytes and 1 pixel
    // from the top bit of the third. Copying all 8 samples would write beyond the row's width.
    if (restBits > 0) std::copy_n(table[line[fullBytes]].data(), restBits, row + fullBytes * 8);
  }
}

void ReadRgba(TIFF* tif, const TiffSource& src, bool grey, Bitmap* out) {
  char message[1024] = "";
  if (!TIFFRGBAImageOK(tif, message)) RaiseTiff(src, message);
  std::vector<uint32_t> raster(static_cast<std::size_t>(out->width) * out->height);
  // Top-left orientation makes the first raster entry the top left pixel, so the loop below can
  // write its output straight through. The last argument tells libtiff to stop at the first error
  // rather than carry on with a partly filled raster.
  if (!TIFFReadRGBAImageOriented(tif, static_cast<uint32_t>(out->width), static_cast<uint32_t>(out->height),
                                 raster.data(), ORIENTATION_TOPLEFT, 1)) {
    RaiseTiff(src, "cannot read the image data");
  }
  RaiseIfDamaged(src);
  out->channels = grey ? 1 : 3;
  out->pixels.resize(out->Stride() * out->height);
  uint8_t* dst = out->pixels.data();
  // The reader hands out premultiplied alpha, so laying it on white is a sum.
  for (const uint32_t p : raster) {
    // With alpha 128 and a premultiplied red of 64, the white showing through is 127 and the
    // sample becomes 191. The cap at 255 covers colour values larger than their alpha allows. A
    // grey page needs only the red sample.
    const int transparent = 255 - static_cast<int>(TIFFGetA(p));
    if (grey) {
      *dst++ = static_cast<uint8_t>(std::min(255, static_cast<int>(TIFFGetR(p)) + transparent));
    } else {
      *dst++ = static_cast<uint8_t>(std::min(255, static_cast<int>(TIFFGetR(p)) + transparent));
      *dst++ = static_cast<uint8_t>(std::min(255, static_cast<int>(TIFFGetG(p)) + transparent));
      *dst++ = static_cast<uint8_t>(std::min(255, static_cast<int>(TIFFGetB(p)) + transparent));
    }
  }
}

// The current page of an open file.
Bitmap DecodePage(TIFF* t, const TiffSource& src) {
  // Comes first because it puts the page's size through CheckDimensions before that size is used
  // for any buffer.
  const PageShape shape = ReadShape(t, src);
  Bitmap out;
  out.width = static_cast<int>(shape.width);
  out.height = static_cast<int>(shape.height);
  out.dpiX = Dpi(t, TIFFTAG_XRESOLUTION);
  out.dpiY = Dpi(t, TIFFTAG_YRESOLUTION);
  if (shape.bilevel) {
    out.channels = 1;
    out.pixels.resize(out.Stride() * out.height);
    ReadBilevel(t, src, shape.photometric, &out);
  } else {
    ReadRgba(t, src, shape.grey, &out);
  }
  return out;
}

}  // namespace

int CountTiffPages(std::span<const uint8_t> bytes) {
  TiffSource src{bytes};
  TiffPtr tif = OpenTiff(&src);
  return static_cast<int>(TIFFNumberOfDirectories(tif.get()));
}

Bitmap DecodeTiff(std::span<const uint8_t> bytes, int page) {
  // Declared before the handle so that it is destroyed after it: libtiff's callbacks keep a
  // pointer to src.
  TiffSource src{bytes};
  TiffPtr tif = OpenTiff(&src);
  TIFF* t = tif.get();
  // Pages count from 0 here and from 1 in the messages. Opening has already read the first
  // directory, so page 0 needs no move.
  if (page > 0 && !TIFFSetDirectory(t, static_cast<tdir_t>(page))) {
    // Directories are counted only after the move has failed, to tell a page number beyond the end
    // from a directory that exists but cannot be read.
    if (page >= static_cast<int>(TIFFNumberOfDirectories(t))) {
      com::Raise(com::kErrSubscriptOutOfRange, kSource, "The image has no page " + std::to_string(page + 1));
    }
    RaiseTiff(src, "cannot read page " + std::to_string(page + 1));
  }
  return DecodePage(t, src);
}

}  // namespace img::detail
