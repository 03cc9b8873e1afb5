#include "platform/image/decode.h"

#include <algorithm>

#include "platform/image/codecs.h"
#include "platform/image/file_bytes.h"
#include "platform/image/image_error.h"
#include "platform/image/image_format.h"

namespace img {

namespace {

constexpr char kSource[] = "img.DecodeImage";

// The most one page decodes to: the RGBA raster of a picture of the pixel
// bound.
constexpr uint64_t kLargestPage = static_cast<uint64_t>(kMaxPixels) * 4;

[[noreturn]] void RaiseUnknownFormat() {
  com::Raise(kErrImageFormat, kSource, "Unsupported image format (not JPEG, PNG, TIFF or GIF)");
}

}  // namespace

int CountPages(std::span<const uint8_t> bytes) {
  switch (SniffFormat(bytes)) {
    case ImageFormat::Tiff:
      return detail::CountTiffPages(bytes);
    case ImageFormat::Jpeg:
    case ImageFormat::Png:
    case ImageFormat::Gif:
      return 1;
    case ImageFormat::Unknown:
      break;
  }
  RaiseUnknownFormat();
}

Bitmap DecodeImage(std::span<const uint8_t> bytes, int page) {
  const ImageFormat format = SniffFormat(bytes);
  if (format == ImageFormat::Unknown) RaiseUnknownFormat();
  if (page < 0 || (page > 0 && format != ImageFormat::Tiff)) {
    com::Raise(com::kErrSubscriptOutOfRange, kSource, "The image has no page " + std::to_string(page + 1));
  }
  switch (format) {
    case ImageFormat::Jpeg:
      return detail::DecodeJpeg(bytes);
    case ImageFormat::Png:
      return detail::DecodePng(bytes);
    case ImageFormat::Gif:
      return detail::DecodeGif(bytes);
    case ImageFormat::Tiff:
      return detail::DecodeTiff(bytes, page);
    case ImageFormat::Unknown:
      break;
  }
  RaiseUnknownFormat();
}

uint64_t DecodeAllowance(int64_t pages) {
  return std::max(static_cast<uint64_t>(std::max<int64_t>(pages, 1)) * kPictureAllowance, kLargestPage);
}

int ReadWholeImage(std::span<const uint8_t> bytes, int maxPages) {
  switch (SniffFormat(bytes)) {
    case ImageFormat::Tiff:
      return detail::CheckTiffPages(bytes, maxPages);
    case ImageFormat::Gif:
      return detail::CheckGifFrames(bytes, maxPages);
    case ImageFormat::Jpeg:
    case ImageFormat::Png:
      DecodeImage(bytes);
      return 1;
    case ImageFormat::Unknown:
      break;
  }
  RaiseUnknownFormat();
}

void CheckWholeJpeg(std::span<const uint8_t> bytes, const std::function<void(const std::string&)>& warn) {
  if (SniffFormat(bytes) != ImageFormat::Jpeg) RaiseUnknownFormat();
  detail::CheckJpeg(bytes, warn);
}

Bitmap LoadImageFile(const std::string& path, int page) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path, "img.LoadImageFile");
  try {
    return DecodeImage(bytes, page);
  } catch (const com::ComError& e) {
    // Name the file: the caller's log line is all anyone will see.
    throw com::ComError(e.Number(), e.Source(), e.Description() + " (" + path + ")");
  }
}

namespace detail {

void CheckAllowance(std::string_view format, std::string_view what, int64_t count, uint64_t decoded) {
  const uint64_t allowance = DecodeAllowance(count);
  if (decoded <= allowance) return;
  const std::string size = allowance % (uint64_t{1} << 20) == 0 ? std::to_string(allowance >> 20) + " MiB"
                                                                  : std::to_string(allowance) + " bytes";
  RaiseImageBound(kSource, format,
                  "its " + std::string(what) + " decode to more than the " + size + " allowed for " +
                      std::to_string(count) + " " + std::string(what));
}

void CheckPageBound(std::string_view format, std::string_view what, int64_t count, int maxPages) {
  if (count > maxPages) {
    RaiseImageBound(kSource, format, "more than " + std::to_string(maxPages) + " " + std::string(what));
  }
}

}  // namespace detail

}  // namespace img
