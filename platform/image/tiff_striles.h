#pragma once
// What the strips and tiles of a TIFF's current page hold, as the checks
// that read them as stored take them: their bytes in the file and the rows
// each strip decodes to.

#include <tiffio.h>

#include <cstdint>
#include <span>

#include "platform/image/tiff_reader.h"

namespace img::detail {

// The bytes of strip or tile i; raises kErrImageData naming it (tiled:
// "tile i", else "strip i") when it holds no data or runs past the end of
// the file, as libtiff refuses to read it then.
std::span<const uint8_t> StrileBytes(TIFF* t, const TiffSource& src, uint32_t i);

// The rows strip i decodes to: its own (the last strip of a plane those
// left), and at most a full strip's. Some writers pad the last strip of a
// page of several strips to a full strip (libtiff and Pillow read it); its
// rows past the page's end are padding, read and judged as the rest.
struct StripRows {
  uint32_t own = 0;
  uint32_t most = 0;
};
StripRows RowsOfStrip(TIFF* t, uint32_t i);

}  // namespace img::detail
