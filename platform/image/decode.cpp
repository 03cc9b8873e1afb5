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

uint64_t WholeImageBudget(int maxPages) {
  return std::max(static_cast<uint64_t>(std::max(maxPages, 1)) * kDecodedPerPage, kLargestPage);
}

int ReadWholeImage(std::span<const uint8_t> bytes, int maxPages) {
  switch (SniffFormat(bytes)) {
    case ImageFormat::Tiff:
      return detail::CheckTiffPages(bytes, maxPages, WholeImageBudget(maxPages));
    case ImageFormat::Gif:
      return detail::CheckGifFrames(bytes, maxPages, WholeImageBudget(maxPages));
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

std::string OverBudget(std::string_view what, uint64_t budget) {
  return "its " + std::string(what) + " decode to more than " + std::to_string(budget >> 20) + " MiB together";
}

}  // namespace detail

}  // namespace img
