#pragma once
// A picture stream holds its rows in a PDF as a strip does in a TIFF: a
// picture whose filters all decoded gives at least /Height rows of /Width
// samples of its colour space's components at /BitsPerComponent, each row
// begun on a byte. A picture that gives fewer is cut short, whole as its
// stream may be; more is no damage (readers stop at the rows).

#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>

namespace pdf::detail {

// Raises std::runtime_error when `decoded`, what the filters of the
// picture of image dictionary dict all gave, is fewer bytes than its rows
// need. A colour space named in the resources is read from `resources`
// (an inline picture's, of what draws it). Nothing is said of a picture
// whose entries do not tell its rows (no size, a colour space that the
// resources given do not name).
void CheckPictureRows(QPDFObjectHandle dict, uint64_t decoded,
                      QPDFObjectHandle resources = QPDFObjectHandle::newNull());

}  // namespace pdf::detail
