#include "platform/html/element_kinds.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace html::detail {
namespace {

struct Entry {
  std::string_view name;
  uint16_t flags;
};

constexpr uint16_t kBlock = kStructural | kTextBlock;

// Sorted by name. Structural elements are blocks, table
// and list parts and the invisible head elements.
constexpr Entry kElements[] = {
    {"address", kBlock},
    {"area", kVoid},
    {"base", kVoid | kStructural},
    {"basefont", kVoid},
    {"bgsound", kVoid},
    {"blockquote", kBlock | kMarkupBreak},
    {"body", kBlock},
    {"br", kVoid},
    {"caption", kBlock},
    {"center", kBlock | kMarkupBreak},
    {"col", kVoid | kStructural | kReadOnlyMarkup},
    {"colgroup", kStructural | kReadOnlyMarkup},
    {"dd", kBlock | kMarkupBreak},
    {"dir", kBlock},
    {"div", kBlock | kMarkupBreak},
    {"dl", kBlock | kMarkupBreak},
    {"dt", kBlock | kMarkupBreak},
    {"embed", kVoid},
    {"fieldset", kBlock},
    {"form", kBlock | kMarkupBreak},
    {"frame", kVoid | kStructural | kFrame},
    {"frameset", kBlock | kReadOnlyMarkup},
    {"h1", kBlock | kMarkupBreak},
    {"h2", kBlock | kMarkupBreak},
    {"h3", kBlock | kMarkupBreak},
    {"h4", kBlock | kMarkupBreak},
    {"h5", kBlock | kMarkupBreak},
    {"h6", kBlock | kMarkupBreak},
    {"head", kStructural | kReadOnlyMarkup | kTextHidden},
    {"hr", kVoid | kBlock | kMarkupBreak},
    {"html", kBlock | kReadOnlyMarkup},
    {"iframe", kStructural | kFrame},
    {"img", kVoid},
    {"input", kVoid},
    {"isindex", kVoid},
    {"keygen", kVoid},
    {"legend", kBlock},
    {"li", kBlock | kMarkupBreak},
    {"link", kVoid | kStructural},
    {"listing", kBlock | kPreformatted},
    {"menu", kBlock},
    {"meta", kVoid | kStructural},
    {"noframes", kBlock},
    {"noscript", kStructural | kTextHidden},
    {"ol", kBlock | kMarkupBreak},
    {"optgroup", kStructural},
    {"option", kBlock},
    {"p", kStructural | kTextParagraph | kMarkupBreak},
    {"param", kVoid},
    {"plaintext", kBlock | kPreformatted},
    {"pre", kBlock | kPreformatted | kMarkupBreak},
    {"script", kStructural | kRawText | kTextHidden},
    {"source", kVoid},
    {"style", kStructural | kRawText | kReadOnlyMarkup | kTextHidden},
    {"table", kBlock | kReadOnlyMarkup | kMarkupBreak | kTableWrapper},
    {"tbody", kStructural | kTableSection | kReadOnlyMarkup | kMarkupBreak | kTableWrapper},
    {"td", kStructural | kCell},
    {"textarea", kPreformatted},
    {"tfoot", kStructural | kTableSection | kReadOnlyMarkup | kMarkupBreak | kTableWrapper},
    {"th", kStructural | kCell},
    {"thead", kStructural | kTableSection | kReadOnlyMarkup | kMarkupBreak | kTableWrapper},
    {"title", kStructural | kReadOnlyMarkup | kTextHidden},
    {"tr", kBlock | kReadOnlyMarkup | kMarkupBreak | kTableWrapper},
    {"track", kVoid},
    {"ul", kBlock | kMarkupBreak},
    {"wbr", kVoid},
    {"xmp", kBlock | kPreformatted},
};
static_assert(std::is_sorted(std::begin(kElements), std::end(kElements),
                             [](const Entry& a, const Entry& b) { return a.name < b.name; }));

char Lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The entries of each first letter, so that a lookup compares a few names.
struct Range {
  std::size_t begin = 0;
  std::size_t end = 0;
};
constexpr auto kByLetter = [] {
  std::array<Range, 26> ranges{};
  for (std::size_t i = 0; i < std::size(kElements); ++i) {
    Range& r = ranges[static_cast<std::size_t>(kElements[i].name[0] - 'a')];
    if (r.end == 0) r.begin = i;
    r.end = i + 1;
  }
  return ranges;
}();

}  // namespace

uint16_t ElementFlags(std::string_view name) {
  if (name.empty() || name[0] < 'a' || name[0] > 'z') return 0;
  const Range& r = kByLetter[static_cast<std::size_t>(name[0] - 'a')];
  for (std::size_t i = r.begin; i < r.end; ++i) {
    if (kElements[i].name == name) return kElements[i].flags;
  }
  return 0;
}

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace html::detail
