#pragma once
// JPEG 2000 data, as a PDF's JPXDecode stream holds it (a codestream, or a
// JP2 file around one), decoded to its end by OpenJPEG as readers decode
// it: a codestream that stops short of its end (a tile part cut, its EOC
// marker missing) is refused, however much of the picture it still shows.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace img {

// What the header says the picture decodes to.
struct JpxSize {
  int64_t width = 0;
  int64_t height = 0;
  int64_t components = 0;  // of a JP2 file's palette, when it has one
  int64_t bytesPerSample = 1;  // 2 for samples of more than 8 bits
};

// Reads the header and hands its size to `allow` (which raises to stop
// before anything is decoded), then decodes every tile within OpenJPEG's
// memory for them. Raises kErrImageData for data that does not decode to
// its end or a picture above the pixel bound, kErrImageBound ("too large
// to check") for one whose decoding needs more memory than is allowed.
// warn takes OpenJPEG's warnings.
void CheckJpxData(std::span<const uint8_t> data, const std::function<void(const JpxSize&)>& allow,
                  const std::function<void(const std::string&)>& warn);

}  // namespace img
