#pragma once
// A TIFF's Deflate data read to the end of each stream. libtiff's decoder
// stops once a strip's rows are full and never reaches the Adler-32 at the
// stream's end, so damage that still inflates (changed pixels) passes it.

#include <tiffio.h>

#include "platform/image/tiff_reader.h"

namespace img::detail {

// When the current page is a Deflate page: each strip or tile inflated by
// zlib to its stream's end, nothing of it kept. Raises kErrImageData,
// naming the strip or tile, for a stream whose checksum does not hold, that
// ends before its end, or that holds more than its rows.
void CheckDeflateStriles(TIFF* t, const TiffSource& src);

}  // namespace img::detail
