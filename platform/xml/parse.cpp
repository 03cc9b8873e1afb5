#include "platform/xml/parse.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "platform/text/utf16.h"
#include "platform/xml/libxml_errors.h"
#include "platform/xml/libxml_memory.h"

namespace xml::detail {
namespace {

// The first error of one parse; libxml2's follow-up errors add nothing.
struct Collector {
  bool has_error = false;
  ParseErrorInfo info;
};

std::string ValidUtf8(std::string_view s) { return text::ToUtf8(text::ToUtf16(s)); }

// The line of the input that holds the parser's current position.
std::string CurrentLine(const xmlParserInput* input) {
  if (input == nullptr || input->base == nullptr || input->cur == nullptr) return {};
  const xmlChar* base = input->base;
  const xmlChar* end = input->end != nullptr ? input->end : base + std::strlen(Chars(base));
  const xmlChar* cur = std::clamp(input->cur, base, end);
  const xmlChar* start = cur;
  while (start > base && start[-1] != '\n' && start[-1] != '\r') --start;
  const xmlChar* stop = cur;
  while (stop < end && *stop != '\n' && *stop != '\r') ++stop;
  return ValidUtf8(std::string_view(Chars(start), static_cast<std::size_t>(stop - start)));
}

void Record(Collector& c, const xmlError& error, const xmlParserInput* input) {
  c.has_error = true;
  c.info.errorCode = error.code != 0 ? error.code : XML_ERR_INTERNAL_ERROR;
  c.info.line = error.line;
  c.info.linepos = error.int2;
  // One line: libxml2 ends its messages with a line feed and breaks a few.
  std::string reason = error.message != nullptr ? error.message : "";
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
  std::replace(reason.begin(), reason.end(), '\n', ' ');
  c.info.reason = ValidUtf8(reason);
  c.info.srcText = CurrentLine(input);
}

// Structured error callback of the parser context; user_data is the context
// (libxml2 passes ctxt->userData), our collector hangs on its _private.
void OnParserError(void* user_data, xmlError* error) {
  if (user_data == nullptr || error == nullptr || error->level < XML_ERR_ERROR) return;
  auto* ctxt = static_cast<xmlParserCtxt*>(user_data);
  auto* collector = static_cast<Collector*>(ctxt->_private);
  if (collector == nullptr || collector->has_error) return;
  Record(*collector, *error, ctxt->input);
}

// A few errors (character conversion) are raised without the parser context
// and would reach the thread's default handler, which prints them. While this
// thread parses they come here instead.
void OnStrayError(void* user_data, xmlError* error) {
  auto* collector = static_cast<Collector*>(user_data);
  if (collector == nullptr || error == nullptr || error->level < XML_ERR_ERROR || collector->has_error) return;
  Record(*collector, *error, nullptr);
}

bool IsXmlSpace(xmlChar ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; }

bool IsBlank(const xmlChar* s) {
  if (s == nullptr) return true;
  for (; *s != 0; ++s) {
    if (!IsXmlSpace(*s)) return false;
  }
  return true;
}

// Next node in document order below the document, entering elements only.
xmlNode* NextInDocument(xmlNode* node) {
  if (node->type == XML_ELEMENT_NODE && node->children != nullptr) return node->children;
  while (node != nullptr && node->type != XML_DOCUMENT_NODE) {
    if (node->next != nullptr) return node->next;
    node = node->parent;
  }
  return nullptr;
}

// The tree shape of the object model:
// - whitespace-only text between elements is dropped unless white space is
//   preserved (by the document's setting or xml:space="preserve");
// - elements in a default namespace carry no namespace, so that a path names
//   them as they are written (unprefixed), as the original's selections do.
void Normalize(xmlDoc* doc, bool preserve_white_space) {
  xmlNode* node = doc->children;
  while (node != nullptr) {
    xmlNode* next = NextInDocument(node);
    if (node->type == XML_ELEMENT_NODE) {
      if (node->ns != nullptr && node->ns->prefix == nullptr) node->ns = nullptr;
    } else if (node->type == XML_TEXT_NODE && !preserve_white_space && IsBlank(node->content) &&
               node->parent != nullptr && node->parent->type == XML_ELEMENT_NODE &&
               xmlNodeGetSpacePreserve(node->parent) != 1) {
      xmlUnlinkNode(node);
      xmlFreeNode(node);
    }
    node = next;
  }
}

}  // namespace

ParseOutcome Parse(std::string_view bytes, const std::string& url, Source source,
                   bool preserve_white_space) {
  xml::StartLibxml();
  ParseOutcome out;
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    out.error.errorCode = XML_ERR_INTERNAL_ERROR;
    out.error.reason = "The document is too large.";
    out.error.url = url;
    return out;
  }

  Collector collector;
  ParserCtxtPtr ctxt(xmlNewParserCtxt());
  if (!ctxt) throw std::bad_alloc();
  ctxt->_private = &collector;
  ctxt->sax->serror = &OnParserError;
  // Never fetch an external DTD, whatever the options say.
  ctxt->sax->externalSubset = nullptr;

  // No NOENT, DTDLOAD, DTDATTR or HUGE: entities stay references, nothing
  // outside the document is read, and libxml2's size limits hold.
  int options = XML_PARSE_NONET;
  if (source == Source::kText) options |= XML_PARSE_IGNORE_ENC;

  const char* data = bytes.data() != nullptr ? bytes.data() : "";
  DocPtr doc;
  {
    const ScopedStructuredErrors guard(&collector, &OnStrayError);
    doc.reset(xmlCtxtReadMemory(ctxt.get(), data, static_cast<int>(bytes.size()),
                                url.empty() ? nullptr : url.c_str(), nullptr, options));
  }

  // A document read only in part for want of memory is no damaged document:
  // the failure is the allocation's.
  if (ctxt->errNo == XML_ERR_NO_MEMORY || collector.info.errorCode == XML_ERR_NO_MEMORY) throw std::bad_alloc();
  const bool loaded = doc && ctxt->wellFormed && !collector.has_error && xmlDocGetRootElement(doc.get()) != nullptr;
  if (!loaded) {
    if (!collector.has_error) {
      collector.info.errorCode = XML_ERR_DOCUMENT_EMPTY;
      collector.info.reason = "The document has no root element.";
    }
    out.error = std::move(collector.info);
    out.error.url = url;
    return out;
  }
  Normalize(doc.get(), preserve_white_space);
  out.doc = std::move(doc);
  return out;
}

}  // namespace xml::detail
