#include "platform/image/codec_reports.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string>

// After <cstdio>: jpeglib.h uses size_t and FILE without declaring them.
#include <jpeglib.h>
#include <jerror.h>

namespace img::detail {

namespace {

// libjpeg's warnings; any other code it may give is judged as loss.
constexpr std::array kJpegWarnings = {
    JWRN_ADOBE_XFORM, JWRN_ARITH_BAD_CODE, JWRN_BOGUS_PROGRESSION, JWRN_EXTRANEOUS_DATA, JWRN_HIT_MARKER,
    JWRN_HUFF_BAD_CODE, JWRN_JFIF_MAJOR,   JWRN_JPEG_EOF,          JWRN_MUST_RESYNC,     JWRN_NOT_SEQUENTIAL,
    JWRN_TOO_MUCH_DATA, JWRN_BOGUS_ICC,
};

// Whether text is what the printf format gives, each conversion standing
// for a number.
bool Formats(std::string_view format, std::string_view text) {
  std::size_t j = 0;
  for (std::size_t i = 0; i < format.size();) {
    if (format[i] != '%') {
      if (j >= text.size() || text[j] != format[i]) return false;
      ++i;
      ++j;
      continue;
    }
    ++i;
    while (i < format.size() && std::string_view("0123456789l").find(format[i]) != std::string_view::npos) ++i;
    if (i >= format.size()) return false;
    ++i;  // the conversion
    const std::size_t start = j;
    while (j < text.size() && (std::isxdigit(static_cast<unsigned char>(text[j])) || text[j] == '-')) ++j;
    if (j == start) return false;
  }
  return j == text.size();
}

// The code of a libjpeg warning by its words; -1 for none of them.
int JpegWarningCode(std::string_view text) {
  jpeg_error_mgr err{};
  jpeg_std_error(&err);
  for (const int code : kJpegWarnings) {
    if (Formats(err.jpeg_message_table[code], text)) return code;
  }
  return -1;
}

// libtiff's warnings that lose nothing: a tag it does not know or whose
// text is not ended, tags out of order, what it works out itself for a tag
// a writer left out or wrote wrong (a strip's size, an old-style JPEG
// page's colour tags and sampling, an 8-bit colormap written as 16-bit),
// and an old-style page or tile size it reads all the same.
constexpr std::string_view kHarmlessTiffWarnings[] = {
    "Unknown field with tag ",
    "ASCII value for tag ",
    "Invalid TIFF directory; tags are not sorted in ascending order",
    "Sum of Photometric type-related color channels and ExtraSamples doesn't match SamplesPerPixel",
    "TIFF directory is missing required \"StripByteCounts\" field, calculating from imagelength",
    "Nonstandard tile width ",
    "Nonstandard tile length ",
    "Deprecated and troublesome old-style JPEG compression mode",
    "Photometric tag is missing, assuming data is YCbCr",
    "Photometric tag value assumed incorrect, assuming data is YCbCr instead of RGB",
    "BitsPerSample tag is missing, assuming 8 bits per sample",
    "SamplesPerPixel tag is missing, assuming correct SamplesPerPixel value is 3",
    "Planarconfig tag value assumed incorrect, assuming data is contig instead of chunky",
    "Subsampling tag is not set, yet subsampling inside JPEG data",
    "Subsampling inside JPEG data",
    "Assuming 8-bit colormap",
    "Old-style LZW codes, convert file",
};

// Tags that shape the picture's data: one of them ignored misreads it.
constexpr std::string_view kPictureTags[] = {
    "ImageWidth",       "ImageLength",     "BitsPerSample",       "Compression",      "Photometric",
    "PhotometricInterpretation", "FillOrder", "StripOffsets",     "SamplesPerPixel",  "RowsPerStrip",
    "StripByteCounts",  "PlanarConfiguration", "Predictor",       "ColorMap",         "TileWidth",
    "TileLength",       "TileOffsets",     "TileByteCounts",      "ExtraSamples",     "SampleFormat",
    "JPEGTables",       "YCbCrSubsampling", "Group3Options",      "Group4Options",    "JpegInterchangeFormat",
    "JpegInterchangeFormatLength", "JpegQTables", "JpegDcTables", "JpegAcTables",     "JpegProc",
    "JpegRestartInterval",
};

// "... "Name" ...; tag ignored" or "; tag trimmed" for a tag that does not
// shape the picture, its value unreadable as written (but not for lack of
// bytes or memory).
bool TagSetAside(std::string_view text) {
  if (!text.ends_with("; tag ignored") && !text.ends_with("; tag trimmed")) return false;
  if (text.find("IO error") != std::string_view::npos || text.find("Out of memory") != std::string_view::npos) {
    return false;
  }
  const std::size_t open = text.find('"');
  const std::size_t close = open == std::string_view::npos ? open : text.find('"', open + 1);
  if (close == std::string_view::npos) return false;
  const std::string_view name = text.substr(open + 1, close - open - 1);
  return std::find(std::begin(kPictureTags), std::end(kPictureTags), name) == std::end(kPictureTags);
}

}  // namespace

bool JpegWarningLosesData(int code, bool afterScanData) {
  switch (code) {
    case JWRN_EXTRANEOUS_DATA:
      // Bytes the decoder skipped after scan data are data it did not
      // decode, however few; between the header's markers, a writer's slip.
      return afterScanData;
    case JWRN_ADOBE_XFORM:        // colours read as the frame's components say
    case JWRN_JFIF_MAJOR:
    case JWRN_NOT_SEQUENTIAL:     // scan fields a sequential scan has no use for
    case JWRN_TOO_MUCH_DATA:      // the reader's own slip
    case JWRN_BOGUS_ICC:          // a colour profile, not the picture
      return false;
    default:
      return true;
  }
}

bool TiffWarningLosesData(std::string_view text) {
  // libjpeg under the JPEG codec, and under the old-style JPEG codec.
  for (const std::string_view module : {std::string_view("JPEGLib: "), std::string_view("LibJpeg: ")}) {
    if (!text.starts_with(module)) continue;
    return JpegWarningLosesData(JpegWarningCode(text.substr(module.size())), true);
  }
  for (const std::string_view harmless : kHarmlessTiffWarnings) {
    if (text.find(harmless) != std::string_view::npos) return false;
  }
  return !TagSetAside(text);
}

}  // namespace img::detail
