#pragma once
// The repairs that turn libxml2's tree into the classic browser's tree. This
// is the one place that decides which white space the object model keeps.
//
// White space: a text node made only of blanks, tabs, CR, LF and form feeds
// (not no-break spaces) is dropped unless the nodes on both sides of it
// (comments and other such text passed over) are inline: text, or an element
// that is not structural (element_kinds.h: blocks, table and list parts, head
// elements). So white space between cells, rows, blocks, and at the start
// and end of an element's content is gone, while "<B>a</B> <I>b</I>" keeps its
// blank. White space that holds a line break is the page's own layout and is
// dropped between inline elements too, so a label element's next sibling is
// its value element ("<SPAN id=l>Title</SPAN>\n<SPAN>x</SPAN>"); the node
// after it is marked (dom.h), and innerText still reads one blank there.
// Inside PRE, TEXTAREA, LISTING, XMP, PLAINTEXT, SCRIPT and STYLE nothing is
// dropped. Text that is not only white space is kept as written.
//
// Tables: inline elements (FONT, SPAN, B, ...) that the page put around rows
// or cells inside a TABLE, THEAD, TBODY, TFOOT or TR are taken away and their
// content stands in their place, as the classic browser moved table parts out
// of them; so rows, cells, innerHTML and sibling walks agree. A row that
// stands inside a row after that (an unknown tag such as "<DOCS: 830>"
// between rows never closed holds the rows after it) closes the row it is
// in, as the classic browser's row start tag did: it and all after it follow
// that row. Then the TR
// elements that stand directly in a TABLE are wrapped in a TBODY, a run of
// consecutive rows (with the comments between them) in one.
// Internal.

#include "platform/html/libxml.h"

namespace html::detail {

// Repairs the subtree below `root` and root's own children. Nothing in it
// may have handles yet. The dropped nodes come back as one chain, to be
// freed with the document (freeing them one by one while the page is read
// costs the allocator more).
OwnedNodeList NormalizeTree(xmlNode* root);

}  // namespace html::detail
