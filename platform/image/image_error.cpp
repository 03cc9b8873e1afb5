/*
 * Builds the texts of the image layer's errors and raises them through com::Raise, and holds a
 * picture's size to kMaxPixels.
 */
#include "platform/image/image_error.h"

namespace img {

void RaiseBadImage(std::string_view source, std::string_view format, std::string_view detail) {
  std::string text = std::string(format) + " image could not be decoded";
  if (!detail.empty()) text += ": " + std::string(detail);
  com::Raise(kErrImageData, std::string(source), text);
}

void RaiseImageBound(std::string_view source, std::string_view format, std::string_view detail) {
  com::Raise(kErrImageBound, std::string(source), std::string(format) + " image: " + std::string(detail));
}

void RaiseTooLargeToCheck(std::string_view source, std::string_view format, std::string_view detail) {
  RaiseImageBound(source, format, std::string(kTooLargeToCheck) + std::string(detail));
}

void CheckDimensions(std::string_view source, std::string_view format, int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) RaiseBadImage(source, format, "the image has no pixels");
  // Each side is tested before the product, which then stays within 1.44e16 and cannot overflow
  // int64_t. 12,000 x 10,000 is exactly the bound and passes; one more row is refused.
  if (width > kMaxPixels || height > kMaxPixels || width * height > kMaxPixels) {
    RaiseBadImage(source, format,
                  "the image is too large (" + std::to_string(width) + " x " + std::to_string(height) + " pixels)");
  }
}

}  // namespace img
