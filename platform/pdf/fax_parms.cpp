/*
 * Turns a stream's fax parameters and its image dictionary into one coding record, with a default
 * for each value not given, and refuses sizes that do not fit the picture.
 */
#include "platform/pdf/fax_parms.h"

#include <stdexcept>
#include <string>

namespace pdf::detail {

namespace {

// An absent key reads as null in qpdf, so it takes the same way out as a value of another type.
int64_t IntegerOr(QPDFObjectHandle dict, const char* key, int64_t absent) {
  if (!dict.isDictionary()) return absent;
  QPDFObjectHandle value = dict.getKey(key);
  return value.isInteger() ? value.getIntValue() : absent;
}

bool BoolOr(QPDFObjectHandle dict, const char* key, bool absent) {
  if (!dict.isDictionary()) return absent;
  QPDFObjectHandle value = dict.getKey(key);
  return value.isBool() ? value.getBoolValue() : absent;
}

}  // namespace

std::optional<img::FaxCoding> ReadFaxCoding(QPDFObjectHandle parms, QPDFObjectHandle image) {
  img::FaxCoding coding;
  coding.k = IntegerOr(parms, "/K", 0);
  coding.columns = IntegerOr(parms, "/Columns", 1728);
  coding.encodedByteAlign = BoolOr(parms, "/EncodedByteAlign", false);
  coding.endOfLine = BoolOr(parms, "/EndOfLine", false);
  const int64_t rows = IntegerOr(parms, "/Rows", 0);
  const int64_t height = IntegerOr(image, "/Height", 0);
  if (coding.columns < 1) throw std::runtime_error("fax data of " + std::to_string(coding.columns) + " columns");
  if (rows > 0 && height > rows) {
    throw std::runtime_error("fax data of " + std::to_string(rows) + " rows for a picture of " +
                             std::to_string(height));
  }
  // A /Rows of zero or less counts as not given. With /Height 100, a /Rows of 120 gives 120 rows,
  // none gives 100, and 80 has raised above.
  coding.rows = rows > 0 ? rows : height;
  if (coding.rows <= 0) return std::nullopt;
  return coding;
}

}  // namespace pdf::detail
