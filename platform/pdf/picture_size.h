#pragma once
// What an image stream's samples take: /Height rows of /Width samples of
// its colour space's components at /BitsPerComponent bits, each row a
// whole number of bytes (an image mask: one bit a sample).

#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <optional>

namespace pdf::detail {

// None when the dictionary is no image's or does not say (a colour space
// named in the resources, a size out of reason).
std::optional<uint64_t> PictureBytes(QPDFObjectHandle dict);

// The components of an image dictionary's colour space (an image mask: 1);
// none when it does not say.
std::optional<int64_t> PictureComponents(QPDFObjectHandle dict);

}  // namespace pdf::detail
