#pragma once
// A TIFF's JPEG data judged as a JPEG file is. libtiff hands libjpeg a
// strip or tile in one buffer, so libjpeg-turbo takes its fast path, which
// reads a bad Huffman code without a word, and it passes on only the first
// warning; its old-style codec reads no further than the rows it needs.
// So a JPEG page's strips and tiles are read by the JPEG file's check
// alone (jpeg_support.h), once, not by libtiff's codec, and are held to
// what that codec demands of them; an old-style page's whole JPEG stream
// goes through the JPEG file's check besides libtiff's reading.

#include <tiffio.h>

#include "platform/image/tiff_reader.h"

namespace img::detail {

// Every strip or tile of the current page, when it is a JPEG page (the
// page's JPEGTables read before each), read to its end and of the page's
// shape (JpegStrile); raises kErrImageData for damage, as for a strip or
// tile that holds no data or runs past the end of the file.
void CheckJpegStriles(TIFF* t, const TiffSource& src);

// When the current page is an old-style JPEG page whose
// JPEGInterchangeFormat and its length mark out a whole JPEG (scan data
// after its header), that JPEG read to its end; raises kErrImageData for
// damage.
void CheckOldStyleJpegStream(TIFF* t, const TiffSource& src);

}  // namespace img::detail
