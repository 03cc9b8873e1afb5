#include "platform/pdf/header_version.h"

#include <qpdf/QPDF.hh>

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <system_error>

namespace pdf {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number at the front of text, taken off it; false where text does not
// start with a digit.
bool TakeNumber(std::string_view& text, int& value) {
  if (text.empty() || !IsDigit(text.front())) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) throw std::range_error("PDF version number out of range");
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

}  // namespace

PDFVersion HeaderVersion(std::string_view header, int extensionLevel) {
  // The blanks of the C locale's isspace.
  header.remove_prefix(std::min(header.size(), header.find_first_not_of(" \t\n\v\f\r")));
  int major = 0;
  int minor = 0;
  if (TakeNumber(header, major) && header.starts_with('.')) {
    header.remove_prefix(1);
    if (TakeNumber(header, minor)) return {major, minor, extensionLevel};
  }
  return {1, 3, extensionLevel};
}

PDFVersion DocumentVersion(QPDF& pdf) { return HeaderVersion(pdf.getPDFVersion(), pdf.getExtensionLevel()); }

}  // namespace pdf
