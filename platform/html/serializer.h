#pragma once
// innerHTML and outerHTML in the classic browser's form. Site pages are
// matched by patterns written against this form, so this is the only writer
// of markup and its output is pinned by tests.
//
// - Tag names in upper case; attribute names as the parser stores them (lower
//   case), in page order; an attribute without value is written bare.
// - An attribute value is quoted with '"' unless it is made only of letters,
//   digits, '-', '_' and '.' (an empty value is quoted); in a value '&' is
//   written "&amp;", '"' "&quot;" and a no-break space "&nbsp;".
// - CR LF before the start tag of the blocks the classic browser set on a
//   line of their own (TABLE, THEAD, TBODY, TFOOT, TR, P, DIV, DL, DT, DD, UL,
//   OL, LI, H1-H6, HR, FORM, CENTER, BLOCKQUOTE, PRE: element_kinds.cpp), and
//   of a TD or TH whose previous element sibling is a cell; never at the very
//   start of the output. Nothing else is added: "<CENTER><B><I>" and
//   "<BR><BR>" stay together.
// - Void elements (BR, IMG, INPUT, ...) have no end tag; every other element
//   has one.
// - Text: '&', '<', '>' and no-break spaces are written "&amp;", "&lt;",
//   "&gt;", "&nbsp;"; nothing else is encoded. SCRIPT and STYLE text and
//   comments ("<!--...-->") are written as they are.
// Internal.

#include <string>

#include "platform/html/libxml.h"

namespace html::detail {

std::string InnerHtml(const xmlNode* element);
std::string OuterHtml(const xmlNode* node);

}  // namespace html::detail
