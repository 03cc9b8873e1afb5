#pragma once
// innerText: the text of an element's content as the classic browser
// rendered it into lines.
//
// - Runs of blanks, tabs, CR and LF collapse into one blank; blanks at the
//   start and end of a line go. No-break spaces (U+00A0) stay as they are.
// - BR gives CR LF, always (two BRs give two line ends). Blanks that the
//   page writes right after a BR on the same line stay as one blank at the
//   start of the next line ("<BR> 2)name": numbered entry lists depend on
//   it); white space that holds a line break there is page layout and goes,
//   as does white space after a block's line break.
// - The end of the text read keeps one blank when the page's text ends with
//   white space there and the element read is not a block: a SPAN reading
//   "Next " or a cell reading "Publication Number: " keep it, also through
//   nested inline elements; a DIV, a row or the BODY end without it.
// - A block (DIV, TABLE, TR, LI, OPTION, H1-H6, CENTER, FORM, UL, ...)
//   stands on lines of its own: CR LF before and after it, where the text
//   does not already end a line there. P stands apart by an empty line (two
//   CR LF). Breaks of adjacent blocks do not add up, and none stand at the
//   start or end of the result.
// - Cells: a TAB stands between two cells of a row that give text; a cell
//   that gives none adds nothing, so a row of empty cells reads as empty
//   text. Each row ends its line.
// - PRE, TEXTAREA, LISTING, XMP, PLAINTEXT keep their white space; their line
//   feeds become CR LF.
// - HEAD, TITLE, SCRIPT, STYLE, NOSCRIPT and comments give nothing.
// Internal.

#include <string>

#include "platform/html/libxml.h"

namespace html::detail {

std::string InnerText(const xmlNode* element);

}  // namespace html::detail
