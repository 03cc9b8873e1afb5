#pragma once
// CCITT fax data alone, as a PDF's CCITTFaxDecode stream holds it, checked
// as a fax page of a TIFF is: libtiff's fax decoder reads it as the one
// strip of a page, and any damage it reports refuses the picture (a row of
// the wrong length, a bad code, fewer rows than the picture has).

#include <cstdint>
#include <span>
#include <string>

namespace img {

struct FaxCoding {
  int64_t k = 0;                  // < 0: Group 4; 0: Group 3 one-dimensional; > 0: Group 3 two-dimensional
  int64_t columns = 1728;         // pixels in a row
  int64_t rows = 0;               // rows the picture takes from the data
  bool encodedByteAlign = false;  // each row (Group 3: each end-of-line code) ends on a byte
  bool endOfLine = false;         // Group 3: declared with an end-of-line code before each row
};

// Decodes `rows` rows of the data, nothing of them kept. Group 3 data
// whose first row begins with an end-of-line code is read with one before
// every row, one-dimensional data without any as a row after another.
// Empty when the data was read; else, with nothing read, the coding no
// mode of libtiff's decoder reads: Group 4 with each row byte-aligned,
// two-dimensional Group 3 without end-of-line codes. Raises kErrImageData
// for data that does not decode, for Group 3 data declared with end-of-line
// codes that does not begin with one, and for a picture above the pixel
// bound.
std::string CheckFaxData(std::span<const uint8_t> data, const FaxCoding& coding);

}  // namespace img
