#pragma once
// What the document layer needs to know about element names (lower case, as
// the parser stores them): one table of flags. Internal.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/html/libxml.h"

namespace html::detail {

enum ElementFlag : uint16_t {
  kVoid = 1 << 0,           // no content, no end tag (BR, IMG, INPUT, ...)
  kRawText = 1 << 1,        // text written back unescaped (SCRIPT, STYLE)
  kPreformatted = 1 << 2,   // white space kept as written (PRE, TEXTAREA, ...)
  kStructural = 1 << 3,     // not part of a line of text (normalize.h)
  kCell = 1 << 4,           // TD, TH
  kTableSection = 1 << 5,   // THEAD, TBODY, TFOOT
  kFrame = 1 << 6,          // FRAME, IFRAME
  kReadOnlyMarkup = 1 << 7, // innerHTML refused by the classic browser
  kTextBlock = 1 << 8,      // innerText: on lines of its own
  kTextParagraph = 1 << 9,  // innerText: apart by an empty line
  kTextHidden = 1 << 10,    // innerText: gives nothing
  kMarkupBreak = 1 << 11,   // innerHTML: CR LF before the start tag
  kTableWrapper = 1 << 12,  // table part that inline wrappers are lifted out of
};

uint16_t ElementFlags(std::string_view name);
inline uint16_t ElementFlags(const xmlNode* element) { return ElementFlags(View(element->name)); }

inline bool IsVoidElement(std::string_view name) { return (ElementFlags(name) & kVoid) != 0; }
inline bool IsRawTextElement(std::string_view name) { return (ElementFlags(name) & kRawText) != 0; }
inline bool IsPreformattedElement(std::string_view name) { return (ElementFlags(name) & kPreformatted) != 0; }
inline bool IsStructuralElement(std::string_view name) { return (ElementFlags(name) & kStructural) != 0; }
inline bool IsCellElement(std::string_view name) { return (ElementFlags(name) & kCell) != 0; }
inline bool IsTableSection(std::string_view name) { return (ElementFlags(name) & kTableSection) != 0; }
inline bool IsFrameElement(std::string_view name) { return (ElementFlags(name) & kFrame) != 0; }
inline bool IsInnerHtmlReadOnly(std::string_view name) {
  return (ElementFlags(name) & (kReadOnlyMarkup | kVoid)) != 0;
}

// ASCII-only case handling, for names and identifiers.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b) noexcept;
std::string LowerAscii(std::string_view s);
std::string UpperAscii(std::string_view s);

}  // namespace html::detail
