#pragma once
// Form controls that a page puts after the end of its form's element, as in
// "<td><form ...></td><td><input ...></td>...</form>": libxml2 ends the FORM
// at the cell's end, the classic browser kept the controls in the form until
// its "</form>". While libxml2 parses, this notes a FORM that ended without
// its own end tag, and every INPUT, SELECT, TEXTAREA and BUTTON that follows
// until the page's "</form>" for it, or the next FORM, belongs to it.
// Internal.

#include <unordered_map>
#include <vector>

#include "platform/html/libxml.h"
#include "platform/xml/libxml_errors.h"

namespace html::detail {

// FORM element -> the controls that belong to it outside its subtree, in
// page order.
using FormControls = std::unordered_map<const xmlNode*, std::vector<const xmlNode*>>;

// Watches one parse: installs itself in the parser context's callbacks and
// as the thread's structured error handler (libxml2 reports the page's
// stray "</form>" only as an error); both are put back when it goes.
class FormControlWatch {
 public:
  explicit FormControlWatch(htmlParserCtxtPtr ctxt);
  ~FormControlWatch();
  FormControlWatch(const FormControlWatch&) = delete;
  FormControlWatch& operator=(const FormControlWatch&) = delete;

  FormControls Take() { return std::move(controls_); }

 private:
  static void StartElement(void* ctx, const xmlChar* name, const xmlChar** atts);
  static void EndElement(void* ctx, const xmlChar* name);
  static void OnError(void* self, xmlError* error);
  // Whether the text just read is the end tag of `name`.
  bool EndTagJustRead(std::string_view name) const;

  htmlParserCtxtPtr ctxt_;
  startElementSAXFunc start_;
  endElementSAXFunc end_;
  xml::ScopedStructuredErrors errors_;
  const xmlNode* form_ = nullptr;  // the FORM the page has open
  bool ended_early_ = false;       // its element ended before the page's "</form>"
  FormControls controls_;
};

}  // namespace html::detail
