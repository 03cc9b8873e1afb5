// TIFF decoding over libtiff, reading from memory. Bilevel pages (the CCITT
// G3/G4 fax pages patent offices serve) take a direct path; everything else
// goes through libtiff's RGBA reader, which knows every photometric kind.

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image/codecs.h"
#include "platform/image/image_error.h"
#include "platform/image/tiff_directories.h"

namespace img::detail {

namespace {

constexpr char kSource[] = "img.DecodeImage";
constexpr tmsize_t kMaxSingleAllocation = tmsize_t{1} << 30;

struct MemorySource {
  std::span<const uint8_t> bytes;
  toff_t pos = 0;
  std::string error{};  // the first error libtiff reported
  // Set when the fax decoder ran out of data: libtiff only warns and fills
  // the rest of the page white, as for a strip whose size it guessed from
  // the file's and a file cut short.
  std::string faxDataEnded{};
};

tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t size) {
  auto* src = static_cast<MemorySource*>(h);
  if (size <= 0 || src->pos >= src->bytes.size()) return 0;
  const auto n = std::min<toff_t>(static_cast<toff_t>(size), src->bytes.size() - src->pos);
  std::copy_n(src->bytes.data() + src->pos, n, static_cast<uint8_t*>(buf));
  src->pos += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
  auto* src = static_cast<MemorySource*>(h);
  int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<int64_t>(src->pos);
  if (whence == SEEK_END) base = static_cast<int64_t>(src->bytes.size());
  int64_t target = 0;
  if (__builtin_add_overflow(base, static_cast<int64_t>(offset), &target) || target < 0) {
    return static_cast<toff_t>(-1);
  }
  src->pos = static_cast<toff_t>(target);
  return src->pos;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<MemorySource*>(h)->bytes.size(); }

int MapProc(thandle_t h, void** base, toff_t* size) {
  auto* src = static_cast<MemorySource*>(h);
  *base = const_cast<uint8_t*>(src->bytes.data());
  *size = src->bytes.size();
  return 1;
}

void UnmapProc(thandle_t, void*, toff_t) {}

int ErrorHandler(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* src = static_cast<MemorySource*>(user);
  if (src->error.empty()) {
    char buf[512];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    src->error = module != nullptr && *module != '\0' ? std::string(module) + ": " + buf : std::string(buf);
  }
  return 1;  // handled: nothing reaches stderr
}

// Warnings are dropped, but for the fax decoder's end of data.
int WarningHandler(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* src = static_cast<MemorySource*>(user);
  if (src->faxDataEnded.empty() && std::string_view(fmt).starts_with("Premature EOF")) {
    char buf[512];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    src->faxDataEnded = module != nullptr && *module != '\0' ? std::string(module) + ": " + buf : std::string(buf);
  }
  return 1;
}

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

struct OptionsDeleter {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

[[noreturn]] void RaiseTiff(const MemorySource& src, std::string_view fallback) {
  RaiseBadImage(kSource, "TIFF", src.error.empty() ? fallback : std::string_view(src.error));
}

TiffPtr Open(MemorySource* src) {
  std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), ErrorHandler, src);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), WarningHandler, src);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxSingleAllocation);
  TiffPtr tif(TIFFClientOpenExt("memory", "r", src, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                UnmapProc, options.get()));
  if (!tif) RaiseTiff(*src, "not a readable TIFF file");
  return tif;
}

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
      const bool set = (byte >> (7 - bit)) & 1;
      table[byte][bit] = (set == oneIsBlack) ? 0 : 255;
    }
  }
  return table;
}

void ReadBilevel(TIFF* tif, const MemorySource& src, uint16_t photometric, Bitmap* out) {
  static const auto kMinIsWhite = BitExpansion(true);
  static const auto kMinIsBlack = BitExpansion(false);
  const auto& table = photometric == PHOTOMETRIC_MINISWHITE ? kMinIsWhite : kMinIsBlack;
  const tmsize_t lineSize = TIFFScanlineSize(tif);
  if (lineSize < (out->width + 7) / 8) RaiseTiff(src, "bad scanline size");
  std::vector<uint8_t> line(static_cast<std::size_t>(lineSize));
  const int fullBytes = out->width / 8;
  const int restBits = out->width % 8;
  for (int y = 0; y < out->height; ++y) {
    if (TIFFReadScanline(tif, line.data(), static_cast<uint32_t>(y), 0) < 0) RaiseTiff(src, "cannot read scanline");
    if (!src.faxDataEnded.empty()) RaiseBadImage(kSource, "TIFF", src.faxDataEnded);
    uint8_t* row = out->Row(y);
    for (int i = 0; i < fullBytes; ++i) std::copy_n(table[line[i]].data(), 8, row + i * 8);
    if (restBits > 0) std::copy_n(table[line[fullBytes]].data(), restBits, row + fullBytes * 8);
  }
}

void ReadRgba(TIFF* tif, const MemorySource& src, bool grey, Bitmap* out) {
  char message[1024] = "";
  if (!TIFFRGBAImageOK(tif, message)) RaiseTiff(src, message);
  std::vector<uint32_t> raster(static_cast<std::size_t>(out->width) * out->height);
  if (!TIFFReadRGBAImageOriented(tif, static_cast<uint32_t>(out->width), static_cast<uint32_t>(out->height),
                                 raster.data(), ORIENTATION_TOPLEFT, 1)) {
    RaiseTiff(src, "cannot read the image data");
  }
  if (!src.faxDataEnded.empty()) RaiseBadImage(kSource, "TIFF", src.faxDataEnded);
  out->channels = grey ? 1 : 3;
  out->pixels.resize(out->Stride() * out->height);
  uint8_t* dst = out->pixels.data();
  // The reader hands out premultiplied alpha, so laying it on white is a sum.
  for (const uint32_t p : raster) {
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

// The size of the current page of an open file and how it is decoded.
struct PageShape {
  uint32_t width = 0;
  uint32_t height = 0;
  bool bilevel = false;  // 1-bit grey strips, read directly; else the RGBA reader
  bool grey = false;
  uint16_t photometric = PHOTOMETRIC_MINISWHITE;
};

// Raises for a page without a size or above the pixel bound.
PageShape ReadShape(TIFF* t, const MemorySource& src) {
  PageShape shape;
  uint16_t bitsPerSample = 1;
  uint16_t samplesPerPixel = 1;
  if (TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &shape.width) != 1 ||
      TIFFGetField(t, TIFFTAG_IMAGELENGTH, &shape.height) != 1) {
    RaiseTiff(src, "missing image size");
  }
  CheckDimensions(kSource, "TIFF", shape.width, shape.height);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
  const bool hasPhotometric = TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &shape.photometric) == 1;
  shape.grey = shape.photometric == PHOTOMETRIC_MINISWHITE || shape.photometric == PHOTOMETRIC_MINISBLACK;
  shape.bilevel = bitsPerSample == 1 && samplesPerPixel == 1 && (shape.grey || !hasPhotometric) && !TIFFIsTiled(t);
  if (!hasPhotometric) shape.photometric = PHOTOMETRIC_MINISWHITE;
  return shape;
}

// What the page decodes to in libtiff: packed rows, or the RGBA raster.
uint64_t DecodedBytes(const PageShape& shape) {
  const uint64_t height = shape.height;
  return shape.bilevel ? (uint64_t{shape.width} + 7) / 8 * height : uint64_t{shape.width} * height * 4;
}

// The current page of an open file.
Bitmap DecodePage(TIFF* t, const MemorySource& src) {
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

// Moves to the page after the current one; a link to a page that is not
// there (a file cut short) is an error, not the end of the file.
void NextPage(TIFF* t, const MemorySource& src, int next) {
  if (!TIFFReadDirectory(t)) RaiseTiff(src, "cannot read page " + std::to_string(next));
}

}  // namespace

int CountTiffPages(std::span<const uint8_t> bytes) {
  MemorySource src{bytes};
  TiffPtr tif = Open(&src);
  return static_cast<int>(TIFFNumberOfDirectories(tif.get()));
}

Bitmap DecodeTiff(std::span<const uint8_t> bytes, int page) {
  MemorySource src{bytes};
  TiffPtr tif = Open(&src);
  TIFF* t = tif.get();
  if (page > 0 && !TIFFSetDirectory(t, static_cast<tdir_t>(page))) {
    if (page >= static_cast<int>(TIFFNumberOfDirectories(t))) {
      com::Raise(com::kErrSubscriptOutOfRange, kSource, "The image has no page " + std::to_string(page + 1));
    }
    RaiseTiff(src, "cannot read page " + std::to_string(page + 1));
  }
  return DecodePage(t, src);
}

int CheckTiffPages(std::span<const uint8_t> bytes, int maxPages, uint64_t budget) {
  if (const std::string fault = TiffDirectoryFault(bytes, maxPages); !fault.empty()) {
    RaiseBadImage(kSource, "TIFF", fault);
  }
  MemorySource src{bytes};
  TiffPtr tif = Open(&src);
  TIFF* t = tif.get();
  // Every page measured before any is decoded: pages sharing one strip cost
  // a few bytes of the file each.
  int pages = 1;
  for (uint64_t decoded = 0;; ++pages) {
    if (pages > maxPages) RaiseBadImage(kSource, "TIFF", "more than " + std::to_string(maxPages) + " pages");
    decoded += DecodedBytes(ReadShape(t, src));
    if (decoded > budget) RaiseBadImage(kSource, "TIFF", OverBudget("pages", budget));
    if (TIFFLastDirectory(t)) break;
    NextPage(t, src, pages + 1);
  }
  if (!TIFFSetDirectory(t, 0)) RaiseTiff(src, "cannot read page 1");
  for (int page = 1;; ++page) {
    DecodePage(t, src);
    if (page == pages) return pages;
    NextPage(t, src, page + 1);
  }
}

}  // namespace img::detail
