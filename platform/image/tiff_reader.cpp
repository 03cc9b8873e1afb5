/*
 * Opens a TIFF held in memory through libtiff and turns what libtiff reports into raised errors.
 * One TiffSource serves both the I/O callbacks, as their read position, and the message handlers,
 * which record the first error and the first sign of damage in it. It must therefore outlive the
 * handle that OpenTiff returns. After a libtiff call fails, RaiseTiff raises the recorded error;
 * after one succeeds, RaiseIfDamaged catches damage that was reported along the way. ReadShape and
 * NextPage work on the handle's current page.
 */
#include "platform/image/tiff_reader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "platform/image/codec_reports.h"
#include "platform/image/image_error.h"

namespace img::detail {

namespace {

constexpr char kSource[] = "img.DecodeImage";
// 1 GiB for any single allocation by libtiff, so that sizes claimed by a file cannot demand more
// at once.
constexpr tmsize_t kMaxSingleAllocation = tmsize_t{1} << 30;

// Reads short at the end, as a file would: with 100 bytes and the position at 90, a request for 20
// returns 10 and the next returns 0.
tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t size) {
  auto* src = static_cast<TiffSource*>(h);
  if (size <= 0 || src->pos >= src->bytes.size()) return 0;
  const auto n = std::min<toff_t>(static_cast<toff_t>(size), src->bytes.size() - src->pos);
  std::copy_n(src->bytes.data() + src->pos, n, static_cast<uint8_t*>(buf));
  src->pos += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

// The offset type is unsigned, so a backward seek arrives as a huge number; the cast to signed
// restores it. From the end of 100 bytes, -8 leads to 92. A target past the end is accepted, and
// ReadProc then returns 0. A refused seek leaves the position unchanged.
toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
  auto* src = static_cast<TiffSource*>(h);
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
toff_t SizeProc(thandle_t h) { return static_cast<TiffSource*>(h)->bytes.size(); }

// Lets libtiff read the caller's bytes in place instead of through ReadProc. The const_cast only
// fits the callback's signature, as the file is opened for reading. Nothing is allocated, so
// UnmapProc has nothing to release.
int MapProc(thandle_t h, void** base, toff_t* size) {
  auto* src = static_cast<TiffSource*>(h);
  *base = const_cast<uint8_t*>(src->bytes.data());
  *size = src->bytes.size();
  return 1;
}

void UnmapProc(thandle_t, void*, toff_t) {}

std::string Message(const char* module, const char* fmt, va_list ap) {
  char buf[512];
  // Longer messages are cut to 511 characters.
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  return module != nullptr && *module != '\0' ? std::string(module) + ": " + buf : std::string(buf);
}

// libtiff's words when an allocation passes the limit set in its open
// options (kMaxSingleAllocation).
constexpr std::string_view kPastAllocationLimit = "byte limit defined in open options";

int ErrorHandler(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* src = static_cast<TiffSource*>(user);
  // Only the first error is kept, since later ones are often just its consequences, and tooLarge
  // is judged from that one alone.
  if (src->error.empty()) {
    src->error = Message(module, fmt, ap);
    src->tooLarge = src->error.find(kPastAllocationLimit) != std::string::npos;
  }
  // An error counts as damage as well, unless a warning was recorded as damage before it.
  if (src->damage.empty()) src->damage = src->error;
  return 1;  // handled: nothing reaches stderr
}

// Warnings are dropped, but for those that tell of damage.
int WarningHandler(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* src = static_cast<TiffSource*>(user);
  if (!src->damage.empty()) return 1;
  std::string text = Message(module, fmt, ap);
  if (TiffWarningLosesData(text)) src->damage = std::move(text);
  return 1;
}

struct OptionsDeleter {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

}  // namespace

TiffPtr OpenTiff(TiffSource* src) {
  std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
  // The handlers are set before the open because libtiff already reads the first directory there,
  // and its messages must reach src. The options themselves are needed only for the open and are
  // freed on return.
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), ErrorHandler, src);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), WarningHandler, src);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxSingleAllocation);
  TiffPtr tif(TIFFClientOpenExt("memory", "r", src, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                UnmapProc, options.get()));
  if (!tif) RaiseTiff(*src, "not a readable TIFF file");
  return tif;
}

void RaiseTiff(const TiffSource& src, std::string_view fallback) {
  // Hitting the allocation limit says nothing about whether the data is sound, so it is raised as
  // too large to check, not as a bad image. The fallback text is used only when libtiff left no
  // message.
  if (src.tooLarge) RaiseTooLargeToCheck(kSource, src.format, src.error);
  RaiseBadImage(kSource, src.format, src.error.empty() ? fallback : std::string_view(src.error));
}

void RaiseIfDamaged(const TiffSource& src) {
  if (src.damage.empty()) return;
  // tooLarge belongs to the recorded error, while damage may hold an earlier warning. Only when
  // both are the same text is the limit the cause to report.
  if (src.tooLarge && src.damage == src.error) RaiseTooLargeToCheck(kSource, src.format, src.damage);
  RaiseBadImage(kSource, src.format, src.damage);
}

PageShape ReadShape(TIFF* t, const TiffSource& src) {
  PageShape shape;
  uint16_t bitsPerSample = 1;
  uint16_t samplesPerPixel = 1;
  if (TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &shape.width) != 1 ||
      TIFFGetField(t, TIFFTAG_IMAGELENGTH, &shape.height) != 1) {
    RaiseTiff(src, "missing image size");
  }
  CheckDimensions(kSource, src.format, shape.width, shape.height);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
  const bool hasPhotometric = TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &shape.photometric) == 1;
  shape.grey = shape.photometric == PHOTOMETRIC_MINISWHITE || shape.photometric == PHOTOMETRIC_MINISBLACK;
  // Selects the direct path in DecodePage, which reads by scanline; libtiff does not offer that
  // for tiled pages, so they are excluded even at one bit.
  shape.bilevel = bitsPerSample == 1 && samplesPerPixel == 1 && (shape.grey || !hasPhotometric) && !TIFFIsTiled(t);
  // Set after grey and bilevel have been worked out. A one-bit page in strips without the tag is
  // thus still bilevel, and its 0 bits are read as white.
  if (!hasPhotometric) shape.photometric = PHOTOMETRIC_MINISWHITE;
  return shape;
}

// The number serves only the message and is printed as given. TIFFReadDirectory also fails after
// the last directory, so the caller has to know that another page follows.
void NextPage(TIFF* t, const TiffSource& src, int next) {
  if (!TIFFReadDirectory(t)) RaiseTiff(src, "cannot read page " + std::to_string(next));
}

}  // namespace img::detail
