#pragma once
// A TIFF's Deflate data, read once, to the end of each stream. libtiff's
// decoder stops once a strip's rows are full and never reaches the
// Adler-32 at the stream's end, so damage that still inflates (changed
// pixels) passes it; this read checks it in the one pass that inflates the
// data, and libtiff's codec does not read it besides.

#include <tiffio.h>

#include "platform/image/tiff_reader.h"

namespace img::detail {

// When the current page is a Deflate page: each strip or tile inflated to
// its stream's end, its checksum checked, nothing of it kept. Raises
// kErrImageData, naming the strip or tile, for a stream whose checksum
// does not hold, that ends before its end (cut short), or that holds more or fewer
// bytes than its rows (a last strip padded to a full strip is whole;
// tiff_striles.h), as for one that holds no data or runs past the end of
// the file.
void CheckDeflateStriles(TIFF* t, const TiffSource& src);

}  // namespace img::detail
