#pragma once
// Text to a repaired libxml2 tree. Internal.

#include <string_view>

#include "platform/html/form_controls.h"
#include "platform/html/libxml.h"

namespace html::detail {

// A parsed page and the white-space text that the repairs took out of it
// (freed first: its text may live in the document's dictionary).
struct ParsedPage {
  DocPtr doc;
  OwnedNodeList dropped;
  FormControls forms;  // controls outside their form's element (form_controls.h)
};

// A whole page. Never fails: empty or unreadable text gives an empty page
// (HTML, HEAD, BODY). Bytes that are not UTF-8, and NUL, read as U+FFFD;
// named references without ';' are read as browsers read them
// (legacy_entities.h).
ParsedPage ParsePage(std::string_view html);

// A fragment as the content of a BODY; the returned page's BODY holds it.
ParsedPage ParseFragment(std::string_view html);
// The BODY of a parsed fragment; null when the parser made none.
xmlNode* FragmentBody(xmlDoc* fragment);

}  // namespace html::detail
