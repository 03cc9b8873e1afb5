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
// strayBytes and marker are the count and the marker of a
// JWRN_EXTRANEOUS_DATA warning, afterScanData whether any scan's data was
// read before it. Stray bytes after scan data are data that did not decode
// (a bit flipped in it), but for the few a known writer leaves before the
// end marker; before the first scan they are a writer's padding.
bool JpegWarningLosesData(int code, unsigned long strayBytes, int marker, bool afterScanData);

// A warning of libtiff or a codec under it, as "module: text". libjpeg's
// under a TIFF's JPEG strips ("JPEGLib: text", "LibJpeg: text" under an
// old-style JPEG page) is judged by its code as JpegWarningLosesData
// judges it, as after scan data.
bool TiffWarningLosesData(std::string_view text);

}  // namespace img::detail
