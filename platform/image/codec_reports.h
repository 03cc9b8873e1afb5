#pragma once
// What a decoder's report while a picture is read says of the picture.
// Every error is damage. A warning is damage too, in whatever words,
// unless it is one of the few known to lose nothing (a writer's slip in
// the tags, an unknown tag, a JFIF revision): codecs warn of data lost or
// skipped (a fax line cut short, a bad Huffman code, bytes discarded) and
// give the rest of the picture as white or grey. A JPEG is judged one way
// whether it is a file of its own or a TIFF's strips.

#include <string_view>

namespace img::detail {

// A libjpeg warning by its message code: whether it tells of data lost.
// afterScanData: whether any scan's data was read before it. Every warning
// about the data is loss: bytes skipped before any marker after scan data
// (JWRN_EXTRANEOUS_DATA; a flipped bit leaves the rest of a scan read as
// codes of other lengths, and with a writer's optimised tables that is
// all it shows), a bad or inconsistent progression, a bad Huffman or
// arithmetic code, a premature end. libjpeg counts only bytes past the
// few its bit buffer read ahead, so a writer's one junk byte before the
// end marker is never reported. What only tells of metadata (a JFIF
// revision, an Adobe transform, a colour profile, scan fields a sequential
// scan has no use for) and stray bytes between the header's markers,
// before any scan, lose nothing.
bool JpegWarningLosesData(int code, bool afterScanData);

// A warning of libtiff or a codec under it, as "module: text". libjpeg's
// under a TIFF's JPEG strips ("JPEGLib: text", "LibJpeg: text" under an
// old-style JPEG page) is judged by its code as JpegWarningLosesData
// judges it, as after scan data.
bool TiffWarningLosesData(std::string_view text);

}  // namespace img::detail
