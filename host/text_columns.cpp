/*
 * Measures text by decoding UTF-16 into code points and summing one or two columns for each;
 * TextColumns and PadColumns rest on the running totals of ColumnEnds.
 */
#include "host/text_columns.h"

#include "platform/text/utf16.h"

namespace brivo::host {

std::size_t CharColumns(char32_t c) {
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                    (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
  return wide ? 2 : 1;
}

std::vector<std::pair<std::size_t, std::size_t>> ColumnEnds(const std::u16string& units) {
  std::vector<std::pair<std::size_t, std::size_t>> ends;
  std::size_t columns = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    // A surrogate pair counts as one character: D840 DC00 gives 0x10000 + (0x40 << 10) + 0 =
    // 0x20000, two columns. A high surrogate at the very end stands alone.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    columns += CharColumns(c);
    ends.emplace_back(i + 1, columns);
  }
  return ends;
}

std::size_t TextColumns(const std::string& text) {
  const auto ends = ColumnEnds(text::ToUtf16(text));
  return ends.empty() ? 0 : ends.back().second;
}

std::string PadColumns(const std::string& text, std::size_t width) {
  const std::size_t columns = TextColumns(text);
  // Four columns padded to ten get six blanks.
  return text + std::string(columns < width ? width - columns : 1, ' ');
}

}  // namespace brivo::host
