#pragma once
// What an image stream's samples take: /Height rows of /Width samples of
// its colour space's components at /BitsPerComponent bits, each row a
// whole number of bytes (an image mask: one bit a sample).

#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <optional>

namespace pdf::detail {

// None when the dictionary is no image's or does not say (a size out of
// reason, a colour space that has no components of its own). A colour
// space named in `resources` (an inline picture's, by the /ColorSpace of
// the resources of what draws it) is taken from there; without them, or
// when they do not name it, the picture does not say.
std::optional<uint64_t> PictureBytes(QPDFObjectHandle dict, QPDFObjectHandle resources = QPDFObjectHandle::newNull());

// The components of an image dictionary's colour space (an image mask: 1);
// none when it does not say.
std::optional<int64_t> PictureComponents(QPDFObjectHandle dict);

}  // namespace pdf::detail
