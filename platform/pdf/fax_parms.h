#pragma once
// How a CCITTFaxDecode filter's data is coded, read from its parameters as
// readers read them: a value of another type than the one asked counts as
// not given. The rows come from /Rows, else from the image's /Height.

#include <qpdf/QPDFObjectHandle.hh>

#include <optional>

#include "platform/image/fax_page.h"

namespace pdf::detail {

// parms: the filter's DecodeParms (null for none); image: the stream's
// dictionary. Nothing when neither says how many rows there are (a stream
// no page shows as a picture). Raises std::runtime_error for parameters
// the picture does not decode by: fewer than one column, or fewer rows
// than the image's /Height.
std::optional<img::FaxCoding> ReadFaxCoding(QPDFObjectHandle parms, QPDFObjectHandle image);

}  // namespace pdf::detail
